import { useEffect, useId, useRef, useState } from "preact/hooks";
import type { App } from "../../foundation/controller";
import type { PresenceStatus } from "../../foundation/api/wire";
import { TEXTS } from "../texts";
import { useMenuKeys } from "../ui/menu";
import { useStore } from "../ui/useStore";
import { STATUSES, statusColor, statusLabel } from "../ui/statuses";
import { Chevron } from "../ui/icons";

/** The header's status selector; a click outside it closes it. */
export function StatusMenu({ app }: { app: App }) {
  const { userStatus } = useStore(app.session.state);
  const [statusMenuOpen, setStatusMenuOpen] = useState(false);
  const dropdown = useRef<HTMLDivElement>(null);
  const currentId = useId();
  useEffect(() => app.dismissOnClick(() => setStatusMenuOpen(false), () => dropdown.current), [app]);
  return (
    <div class="status-dropdown" ref={dropdown}>
      <button
        class="status-dropdown-trigger"
        data-tooltip={TEXTS.changeStatus}
        aria-label={TEXTS.changeStatus}
        aria-describedby={currentId}
        aria-haspopup="menu"
        aria-expanded={statusMenuOpen}
        onClick={() => setStatusMenuOpen(!statusMenuOpen)}
      >
        <span class="status-dot" style={{ background: statusColor(userStatus) }} />
        <span class="visually-hidden" id={currentId}>
          {statusLabel(userStatus)}
        </span>
        <span class="status-dropdown-arrow">
          <Chevron size={12} open />
        </span>
      </button>
      {statusMenuOpen && <StatusList app={app} current={userStatus} onClose={() => setStatusMenuOpen(false)} />}
    </div>
  );
}

function StatusList({ app, current, onClose }: { app: App; current: PresenceStatus; onClose(): void }) {
  const menu = useMenuKeys(onClose);
  return (
    <div class="status-dropdown-menu" role="menu" aria-label={TEXTS.changeStatus} ref={menu.ref} onKeyDown={menu.onKeyDown}>
      {STATUSES.map((status) => (
        <button
          key={status.value}
          role="menuitemradio"
          aria-checked={status.value === current}
          class={"status-dropdown-item" + (status.value === current ? " active" : "")}
          onClick={menu.choose(() => void app.session.changeStatus(status.value))}
        >
          <span class="status-dot" style={{ background: status.color }} />
          <span class="status-text">{status.label}</span>
        </button>
      ))}
    </div>
  );
}
