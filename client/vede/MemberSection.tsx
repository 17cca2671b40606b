// The sidebar's member section: the club's other online members, each with a way into their room.
import { useStore } from "../shell/useStore";
import { avatarLetter } from "../shell/layout/avatar";
import { FloatingTooltip } from "../shell/layout/Tooltip";
import type { Store } from "../foundation/store";
import { Chevron, Join } from "../voice/icons";
import type { MemberList, MemberStatus } from "./memberList";
import "./members.css";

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

interface MemberSectionProps {
  memberList: MemberList;
  ui: Store<{ sectionExpanded: boolean }>;
  onJoin(memberId: string | number, memberName: string): void;
  onContextMenu(x: number, y: number, memberId: string | number, memberName: string): void;
}

export function MemberSection({ memberList, ui, onJoin, onContextMenu }: MemberSectionProps) {
  const { members } = useStore(memberList.store);
  const { sectionExpanded } = useStore(ui);
  return (
    <div class="sidebar-section members-section">
      <div class="sidebar-section-header">
        <button class="sidebar-section-title" onClick={() => ui.set({ sectionExpanded: !sectionExpanded })}>
          <Chevron size={12} open={sectionExpanded} />
          <span>Участники клуба ({members.length})</span>
        </button>
      </div>
      {sectionExpanded && (
        <div class="member-list">
          {members.length === 0 && <div class="member-empty">Нет других участников онлайн</div>}
          {members.map((member) => (
            <div
              key={String(member.id)}
              class="member-item"
              onContextMenu={(event) => {
                event.preventDefault();
                event.stopPropagation();
                onContextMenu(event.clientX, event.clientY, member.id, member.username);
              }}
            >
              <div class="member-avatar">
                {avatarLetter(member.username)}
                <span class="member-status-dot" style={{ background: memberDotColor(member.status) }} />
              </div>
              <div class="member-body">
                <div class="member-name">{member.username}</div>
                {member.pcNumber && <div class="member-pc">{member.pcNumber}</div>}
              </div>
              <FloatingTooltip text="Присоединиться к комнате">
                <button class="member-join-btn" onClick={() => onJoin(member.id, member.username)}>
                  <Join size={14} />
                </button>
              </FloatingTooltip>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
