// The sidebar's member section: the club's other online members, each with a way into their room.
import { useStore } from "../shell/ui/useStore";
import { avatarLetter } from "../shell/ui/avatar";
import { statusLabel } from "../shell/ui/statuses";
import { FloatingTooltip } from "../shell/ui/Tooltip";
import { isContextMenuKey, menuPointUnder } from "../shell/ui/menu";
import { useRef } from "preact/hooks";
import type { RefObject } from "preact";
import { useListWindow } from "../shell/ui/listWindow";
import type { ReadableStore, Store } from "../foundation/store";
import type { MemberListState, MemberRecord, MemberStatus } from "./memberList";
import { TEXTS } from "./texts";
import "./members.css";
import { Chevron, Join } from "../shell/ui/icons";
import { Name } from "../shell/ui/Name";
import { inlineName } from "../foundation/displayText";

// A map, not an object: a status such as "constructor" must not find an inherited member.
const DOT_COLORS = new Map<string, string>([
  ["online", "var(--green)"],
  ["idle", "var(--yellow)"],
  ["dnd", "var(--red)"],
  ["offline", "var(--text-muted)"],
  ["invisible", "var(--text-muted)"],
] satisfies Array<[MemberStatus, string]>);

/** A status the client does not know is drawn as online, like a missing one. */
export const memberDotColor = (status: string) => DOT_COLORS.get(status) ?? "var(--green)";

/** The dot's meaning in words, for those who cannot tell its colours apart. */
const memberStatusLabel = (status: MemberStatus) => (status === "offline" ? TEXTS.offline : statusLabel(status));

/** Every member row has this height, with this gap below it: the list is drawn in a window of rows. */
const ROW_HEIGHT = 44;
const ROW_GAP = 2;
const ROW_PITCH = ROW_HEIGHT + ROW_GAP;

interface MemberSectionProps {
  members: ReadableStore<MemberListState>;
  /** While the realtime channel is down, nobody's presence is known. */
  presence: ReadableStore<{ channelLost: boolean }>;
  ui: Store<{ sectionExpanded: boolean }>;
  onJoin(memberId: string | number, memberName: string): void;
  onContextMenu(x: number, y: number, memberId: string | number, memberName: string): void;
}

type MemberActions = Pick<MemberSectionProps, "onJoin" | "onContextMenu">;

export function MemberSection(props: MemberSectionProps) {
  const { ui } = props;
  const { members } = useStore(props.members);
  const { sectionExpanded } = useStore(ui);
  const { channelLost } = useStore(props.presence);
  const area = useRef<HTMLDivElement>(null);
  return (
    <div class="sidebar-section members-section" ref={area}>
      <div class="sidebar-section-header">
        <button
          class="sidebar-section-title"
          aria-expanded={sectionExpanded}
          onClick={() => ui.set({ sectionExpanded: !sectionExpanded })}
        >
          <Chevron size={12} open={sectionExpanded} />
          <span>{TEXTS.clubMembers(members.length)}</span>
        </button>
      </div>
      {sectionExpanded &&
        (members.length === 0 ? (
          <div class="member-list">
            <div class="member-empty">{TEXTS.noMembers}</div>
          </div>
        ) : (
          <MemberRows area={area} members={members} channelLost={channelLost} actions={props} />
        ))}
    </div>
  );
}

/** The rows in sight of the section (and a few more); the list keeps the height of all of them. */
interface MemberRowsProps {
  area: RefObject<HTMLElement>;
  members: readonly MemberRecord[];
  channelLost: boolean;
  actions: MemberActions;
}

function MemberRows(props: MemberRowsProps) {
  const { members } = props;
  const list = useRef<HTMLDivElement>(null);
  const { first, last } = useListWindow(props.area, list, members.length, ROW_PITCH);
  return (
    <div
      class="member-list"
      role="list"
      ref={list}
      style={{ gap: ROW_GAP, paddingTop: first * ROW_PITCH, height: members.length * ROW_PITCH - ROW_GAP }}
    >
      {members.slice(first, last).map((member, offset) => (
        <MemberRow
          key={String(member.id)}
          member={member}
          position={first + offset + 1}
          count={members.length}
          channelLost={props.channelLost}
          actions={props.actions}
        />
      ))}
    </div>
  );
}

interface MemberRowProps {
  member: MemberRecord;
  /** Its place in the whole list, from 1, and the list's length: only a window of rows is drawn. */
  position: number;
  count: number;
  channelLost: boolean;
  actions: MemberActions;
}

function MemberRow({ member, position, count, channelLost, actions }: MemberRowProps) {
  const { onJoin, onContextMenu } = actions;
  const statusText = channelLost ? TEXTS.statusUnknown : memberStatusLabel(member.status);
  const openMenu = (x: number, y: number) => onContextMenu(x, y, member.id, member.username);
  return (
    <div
      class="member-item"
      role="listitem"
      aria-posinset={position}
      aria-setsize={count}
      style={{ height: ROW_HEIGHT }}
      onContextMenu={(event) => {
        event.preventDefault();
        event.stopPropagation();
        openMenu(event.clientX, event.clientY);
      }}
      onKeyDown={(event) => {
        if (!isContextMenuKey(event)) return;
        event.preventDefault();
        const { x, y } = menuPointUnder(event.currentTarget);
        openMenu(x, y);
      }}
    >
      {/* The member is a button that opens the member's menu, from the keyboard as by the pointer. */}
      <button
        class="member-main"
        title={inlineName(member.username)}
        aria-haspopup="menu"
        onClick={(event) => {
          event.stopPropagation();
          const fromKeyboard = event.detail === 0;
          const { x, y } = fromKeyboard ? menuPointUnder(event.currentTarget) : { x: event.clientX, y: event.clientY };
          openMenu(x, y);
        }}
      >
        <span class="member-avatar" aria-hidden="true">
          {avatarLetter(member.username)}
          <span
            class={channelLost ? "member-status-dot unknown" : "member-status-dot"}
            style={channelLost ? undefined : { background: memberDotColor(member.status) }}
            title={statusText}
          />
        </span>
        <span class="member-body">
          <span class="member-name">
            <Name text={member.username} />
          </span>
          <span class="visually-hidden">{statusText}</span>
          {member.pcNumber && (
            <span class="member-pc" title={inlineName(member.pcNumber)}>
              <Name text={member.pcNumber} />
            </span>
          )}
        </span>
      </button>
      <FloatingTooltip text={TEXTS.joinMemberRoom}>
        <button
          class="member-join-btn"
          aria-label={TEXTS.joinMemberRoom}
          onClick={() => onJoin(member.id, member.username)}
        >
          <Join size={14} />
        </button>
      </FloatingTooltip>
    </div>
  );
}
