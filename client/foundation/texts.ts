// What the session, the server discovery and the controller say to the player.
import { inlineName } from "./displayText";

export const TEXTS = {
  sessionEnded: "Сессия завершена. Войдите снова",
  welcome: (nickname: string) => "Добро пожаловать, " + inlineName(nickname),
  signedOut: "Вы вышли",
  noConnection: "Нет соединения с сервером",
  statusChanged: "Статус изменен",
  statusNotChanged: "Не удалось изменить статус",
  reconnected: "Связь с сервером восстановлена",
  disconnected: "Потеря связи с сервером",
  cannotConnectTo: (address: string) => "Не удалось подключиться к " + address,
};

/** Words of the club server's voice-token refusals that tell which refusal it is. */
export const SERVER_REFUSAL_WORDS = {
  doNotDisturb: "Не беспокоить",
  banned: "запрещён",
};
