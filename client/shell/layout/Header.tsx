import type { JSX } from "preact";
import type { PresenceStatus } from "../../foundation/api/wire";
import type { DismissOnClick } from "../../foundation/dismissal";
import type { SharedState } from "../../foundation/features";
import type { SessionState } from "../../foundation/session";
import type { Store } from "../../foundation/store";
import { useStore } from "../ui/useStore";
import { avatarLetter } from "../ui/avatar";
import { TEXTS } from "../texts";
import { StatusMenu } from "./StatusMenu";
import { Exit, Gear, Mic, MicOff } from "../ui/icons";
import { Name } from "../ui/Name";
import { inlineName } from "../../foundation/displayText";

export interface HeaderProps {
  session: Store<SessionState>;
  shared: Store<SharedState>;
  onChangeStatus(status: PresenceStatus): void;
  onOpenSettings(): void;
  onSignOut(): void;
  /** How the status menu closes on a click outside it. */
  dismissOnClick: DismissOnClick;
}

/** An icon button whose hint also names it. */
const HeaderButton = (props: { class: string; hint: string; onPress(): void; children: JSX.Element }) => (
  <button class={props.class} data-tooltip={props.hint} aria-label={props.hint} onClick={props.onPress}>
    {props.children}
  </button>
);

export function Header(props: HeaderProps) {
  const session = useStore(props.session);
  const shared = useStore(props.shared);
  const clubName = session.vede?.name;
  const user = session.user;
  const micHint = shared.micMuted ? TEXTS.micMuted : TEXTS.micOpen;
  // While the channel is down nobody tells the counts: they are not known, not what they were.
  const lost = shared.channelLost;
  const count = (value: number) => (lost ? TEXTS.unknownCount : value);
  return (
    <>
      <header class="header">
        <div class="header-left">
          <div class="logo">
            Velmora
            {clubName && (
              <>
                <span class="logo-divider"> | </span>
                <span class="logo-club-name" title={inlineName(clubName)}>
                  <Name text={clubName} />
                </span>
              </>
            )}
          </div>
          {/* When the header is narrow the club count, then the whole count, move to a hidden second line. */}
          <div class={lost ? "online-count unknown" : "online-count"}>
            <span class="online-total">
              <span class="online-dot" />
              <span>{TEXTS.online(count(shared.onlineCount))}</span>
            </span>
            {user?.isVedeGuest && (
              <span class="vede-online-count"> | {TEXTS.inClub(count(shared.vedeOnlineCount))}</span>
            )}
          </div>
        </div>
        {user && (
          <div class="header-right">
            {shared.hasActiveRoom && (
              <div
                class={"mic-indicator " + (shared.micMuted ? "muted" : "open")}
                data-tooltip={micHint}
                role="img"
                aria-label={micHint}
              >
                {shared.micMuted ? <MicOff /> : <Mic />}
              </div>
            )}
            <div class="header-user">
              <div class="header-avatar" aria-hidden="true">
                {avatarLetter(user.username)}
              </div>
              <span class="header-username" title={inlineName(user.username)}>
                <Name text={user.username} />
              </span>
            </div>
            <StatusMenu
              status={session.userStatus}
              onChange={props.onChangeStatus}
              dismissOnClick={props.dismissOnClick}
            />
            <HeaderButton class="header-btn" hint={TEXTS.settings} onPress={props.onOpenSettings}>
              <Gear size={18} />
            </HeaderButton>
            <HeaderButton class="header-btn logout" hint={TEXTS.signOut} onPress={props.onSignOut}>
              <Exit size={18} />
            </HeaderButton>
          </div>
        )}
      </header>
      {lost && (
        <div class="connection-bar" role="status">
          {TEXTS.channelLost}
        </div>
      )}
    </>
  );
}
