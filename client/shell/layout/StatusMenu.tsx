import type { App } from "../../foundation/controller";
import { useStore } from "../useStore";
import { ChevronIcon } from "./icons";
import { STATUSES, statusColor } from "./statuses";

/** The header's status selector; a click outside it closes it (the controller's document click). */
export function StatusMenu({ app }: { app: App }) {
  const { userStatus } = useStore(app.session.state);
  const { statusMenuOpen } = useStore(app.shared);
  return (
    <div class="status-dropdown">
      <button
        class="status-dropdown-trigger"
        data-tooltip="Изменить статус"
        onClick={() => app.shared.set({ statusMenuOpen: !statusMenuOpen })}
      >
        <span class="status-dot" style={{ background: statusColor(userStatus) }} />
        <span class="status-dropdown-arrow">
          <ChevronIcon />
        </span>
      </button>
      {statusMenuOpen && (
        <div class="status-dropdown-menu">
          {STATUSES.map((status) => (
            <button
              key={status.value}
              class={"status-dropdown-item" + (status.value === userStatus ? " active" : "")}
              onClick={() => {
                app.shared.set({ statusMenuOpen: false });
                void app.session.changeStatus(status.value);
              }}
            >
              <span class="status-dot" style={{ background: status.color }} />
              <span class="status-text">{status.label}</span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
