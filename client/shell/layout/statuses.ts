import type { PresenceStatus } from "../../foundation/api/wire";

/** The presence statuses in menu order, with label and dot colour. */
export const STATUSES: ReadonlyArray<{ value: PresenceStatus; label: string; color: string }> = [
  { value: "online", label: "В сети", color: "var(--green)" },
  { value: "idle", label: "Отошел", color: "var(--yellow)" },
  { value: "dnd", label: "Не беспокоить", color: "var(--red)" },
  { value: "invisible", label: "Невидимка", color: "var(--text-muted)" },
];

export const statusColor = (status: PresenceStatus) =>
  STATUSES.find((entry) => entry.value === status)?.color ?? "var(--green)";
