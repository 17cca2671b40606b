import type { PresenceStatus } from "../../foundation/api/wire";
import { TEXTS } from "./texts";

/** The presence statuses in menu order, with label and dot colour. */
export const STATUSES: ReadonlyArray<{ value: PresenceStatus; label: string; color: string }> = [
  { value: "online", label: TEXTS.online, color: "var(--green)" },
  { value: "idle", label: TEXTS.idle, color: "var(--yellow)" },
  { value: "dnd", label: TEXTS.dnd, color: "var(--red)" },
  { value: "invisible", label: TEXTS.invisible, color: "var(--text-muted)" },
];

/** An unknown status is shown as online. */
const entryOf = (status: PresenceStatus) => STATUSES.find((entry) => entry.value === status) ?? STATUSES[0];

export const statusColor = (status: PresenceStatus) => entryOf(status).color;

/** The status in words beside its dot, for those who cannot tell the colours apart. */
export const statusLabel = (status: PresenceStatus) => entryOf(status).label;
