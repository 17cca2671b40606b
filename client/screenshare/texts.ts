// What the screen-share views say to the player.
import { inlineName } from "../foundation/displayText";

export const TEXTS = {
  startLabel: " Показать экран",
  stopLabel: " Остановить",
  stopInOtherRoomHint: "Остановить трансляцию в другой комнате",
  sharesHint: (sharerUsername: string) => inlineName(sharerUsername) + " уже транслирует",
  alreadySharingWarning: (sharerUsername: string) => inlineName(sharerUsername) + " уже транслирует экран",
  otherRoomWarning: "Вы уже транслируете в другой комнате",
  offlineWarning: "Нет связи с сервером — трансляция не началась",
  sharesScreen: " транслирует экран",
  hideHint: "Скрыть трансляцию",
  fullscreenHint: "Полноэкранный режим",
  exitFullscreenHint: "Выйти из полноэкранного режима",
  showLabel: " Показать",
  /** Beside the share button while sharing: the viewers whose picture is up, and how many may watch. */
  viewers: (count: number, max: number) => "Зрителей: " + count + " из " + max,
};
