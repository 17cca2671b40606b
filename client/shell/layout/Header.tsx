import type { App } from "../../foundation/controller";
import { useStore } from "../useStore";
import { avatarLetter } from "./avatar";
import { ExitIcon, GearIcon, MicIcon, MicOffIcon } from "./icons";
import { StatusMenu } from "./StatusMenu";

export function Header({ app }: { app: App }) {
  const session = useStore(app.session.state);
  const shared = useStore(app.shared);
  const clubName = session.vede?.name;
  const user = session.user;
  return (
    <header class="header">
      <div class="header-left">
        <div class="logo">
          Velmora
          {clubName && (
            <>
              <span class="logo-divider"> | </span>
              <span class="logo-club-name">{clubName}</span>
            </>
          )}
        </div>
        <div class="online-count">
          <span class="online-dot" />
          <span>{shared.onlineCount} онлайн</span>
          {user?.isVedeGuest && <span class="vede-online-count"> | {shared.vedeOnlineCount} в клубе</span>}
        </div>
      </div>
      {user && (
        <div class="header-right">
          {shared.hasActiveRoom && (
            <div
              class={"mic-indicator " + (shared.micMuted ? "muted" : "open")}
              data-tooltip={shared.micMuted ? "Микрофон выключен" : "Микрофон включен"}
            >
              {shared.micMuted ? <MicOffIcon /> : <MicIcon />}
            </div>
          )}
          <div class="header-user">
            <div class="header-avatar">{avatarLetter(user.username)}</div>
            <span class="header-username">{user.username}</span>
          </div>
          <StatusMenu app={app} />
          <button class="header-btn" data-tooltip="Настройки" onClick={() => app.shared.set({ settingsOpen: true })}>
            <GearIcon />
          </button>
          <button class="header-btn logout" data-tooltip="Выйти" onClick={() => void app.signOut()}>
            <ExitIcon />
          </button>
        </div>
      )}
    </header>
  );
}
