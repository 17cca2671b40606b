// Names of controls and states that screen readers read out where the views show only an icon or a colour.
export const TEXTS = {
  closePasswordPrompt: "Закрыть",
  sendMessage: "Отправить",
  offline: "Не в сети",
  chatMessages: "Сообщения",
};
