// The names of the presence statuses, shared by every view that shows a status.
export const TEXTS = {
  online: "В сети",
  idle: "Отошел",
  dnd: "Не беспокоить",
  invisible: "Невидимка",
};
