import { useEffect, useId, useRef, useState } from "preact/hooks";
import type { PresenceStatus } from "../../foundation/api/wire";
import type { DismissOnClick } from "../../foundation/dismissal";
import { TEXTS } from "../texts";
import { useMenuKeys } from "../ui/menu";
import { STATUSES, statusColor, statusLabel } from "../ui/statuses";
import { Chevron } from "../ui/icons";

export interface StatusMenuProps {
  status: PresenceStatus;
  onChange(status: PresenceStatus): void;
  dismissOnClick: DismissOnClick;
}

/** The header's status selector; a click outside it closes it. */
export function StatusMenu({ status: userStatus, onChange, dismissOnClick }: StatusMenuProps) {
  const [statusMenuOpen, setStatusMenuOpen] = useState(false);
  const dropdown = useRef<HTMLDivElement>(null);
  const currentId = useId();
  useEffect(
    () =>
      dismissOnClick(
        () => setStatusMenuOpen(false),
        () => dropdown.current,
      ),
    [dismissOnClick],
  );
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
      {statusMenuOpen && (
        <StatusList current={userStatus} onChange={onChange} onClose={() => setStatusMenuOpen(false)} />
      )}
    </div>
  );
}

function StatusList({
  current,
  onChange,
  onClose,
}: {
  current: PresenceStatus;
  onChange(status: PresenceStatus): void;
  onClose(): void;
}) {
  const menu = useMenuKeys(onClose);
  return (
    <div
      class="status-dropdown-menu"
      role="menu"
      aria-label={TEXTS.changeStatus}
      ref={menu.ref}
      onKeyDown={menu.onKeyDown}
    >
      {STATUSES.map((status) => (
        <button
          key={status.value}
          role="menuitemradio"
          aria-checked={status.value === current}
          class={"status-dropdown-item" + (status.value === current ? " active" : "")}
          onClick={menu.choose(() => onChange(status.value))}
        >
          <span class="status-dot" style={{ background: status.color }} />
          <span class="status-text">{status.label}</span>
        </button>
      ))}
    </div>
  );
}
