// What the settings dialog, its application tab and the settings' notices say to the player.
import { inlineName } from "../../foundation/displayText";

export const TEXTS = {
  settings: "Настройки",
  soundTab: "Звук",
  applicationTab: "Приложение",
  close: "Закрыть",

  behaviour: "Поведение",
  autostart: "Запуск при старте Windows",
  autostartDescription: "Автоматически запускать приложение",
  minimizeToTray: "Сворачивать в трей",
  closesToTray: "При закрытии — в трей",
  closeQuits: "При закрытии — выход",
  about: "О приложении",
  version: "Версия",
  versionDescription: (version: string) => `Velmora Vede v${version}`,

  autostartNotChanged: "Не удалось изменить автозапуск",
  autostartOn: "Автозапуск включен",
  autostartOff: "Автозапуск выключен",
  unavailable: "Функция недоступна в этой версии",
  error: (message: string) => "Ошибка: " + message,
  trayOn: "При закрытии — сворачивание в трей",
  trayOff: "При закрытии — выход из приложения",
  traySaveFailed: "Ошибка сохранения настройки",
  trayUnavailable: "Область уведомлений недоступна: окно закрывается",

  roomMuted: (by: string | undefined) => `${by ? inlineName(by) : "Владелец комнаты"} заглушил ваш микрофон`,
};
