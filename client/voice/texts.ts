// Texts of the voice module's own controls: the microphone check, the players' volumes.
export const TEXTS = {
  micLevel: "Уровень микрофона",
  micCheck: "Проверка микрофона",
  micCheckDescription: "Слышать себя в динамиках",
  micMuted: "Микрофон выкл.",
  playerVolume: (name: string) => `Громкость: ${name}`,
  resetPlayerVolume: "Сбросить до 100%",
  percent: (value: number) => `${value}%`,
};
