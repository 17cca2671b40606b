import type { App } from "../../foundation/controller";
import { useStore } from "../ui/useStore";
import { avatarLetter } from "../ui/avatar";
import { TEXTS } from "../texts";
import { StatusMenu } from "./StatusMenu";
import { Exit, Gear, Mic, MicOff } from "../ui/icons";

export function Header({ app }: { app: App }) {
  const session = useStore(app.session.state);
  const shared = useStore(app.shared);
  const clubName = session.vede?.name;
  const user = session.user;
  const micHint = shared.micMuted ? TEXTS.micMuted : TEXTS.micOpen;
  return (
    <header class="header">
      <div class="header-left">
        <div class="logo">
          Velmora
          {clubName && (
            <>
              <span class="logo-divider"> | </span>
              <span class="logo-club-name" title={clubName}>
                {clubName}
              </span>
            </>
          )}
        </div>
        {/* When the header is narrow the club count, then the whole count, move to a hidden second line. */}
        <div class="online-count">
          <span class="online-total">
            <span class="online-dot" />
            <span>{TEXTS.online(shared.onlineCount)}</span>
          </span>
          {user?.isVedeGuest && <span class="vede-online-count"> | {TEXTS.inClub(shared.vedeOnlineCount)}</span>}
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
            <span class="header-username" title={user.username}>
              {user.username}
            </span>
          </div>
          <StatusMenu app={app} />
          <button
            class="header-btn"
            data-tooltip={TEXTS.settings}
            aria-label={TEXTS.settings}
            onClick={() => app.feature("settings")?.openSettings()}
          >
            <Gear size={18} />
          </button>
          <button class="header-btn logout" data-tooltip={TEXTS.signOut} aria-label={TEXTS.signOut} onClick={() => void app.signOut()}>
            <Exit size={18} />
          </button>
        </div>
      )}
    </header>
  );
}
