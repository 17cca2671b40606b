// What the rooms, the board and the member list say to the player.
import { countOf, type PluralForms } from "../foundation/plural";
import { inlineName } from "../foundation/displayText";

// The nouns that follow a count, in their three forms (see foundation/plural.ts).
const PARTICIPANTS: PluralForms = { one: "участник", few: "участника", many: "участников" };
const ROOMS: PluralForms = { one: "комната", few: "комнаты", many: "комнат" };
/** Wanted players: "+1 игрока", "+2 игрока", "+5 игроков". */
const PLAYERS_WANTED: PluralForms = { one: "игрока", few: "игрока", many: "игроков" };

export const TEXTS = {
  // Names of controls and states that screen readers read out where the views show only an icon or a colour.
  closePasswordPrompt: "Закрыть",
  sendMessage: "Отправить",
  offline: "Не в сети",
  statusUnknown: "Статус неизвестен: нет связи с сервером",
  chatMessages: "Сообщения",

  // Common words.
  cancel: "Отмена",
  signIn: "Войти",
  join: "Присоединиться",
  connect: "Подключиться",
  connecting: "Подключение...",
  connectionError: "Ошибка соединения",
  cannotConnect: "Не удалось подключиться",
  error: "Ошибка",
  alreadyInThisRoom: "Вы уже в этой комнате",

  // Room names.
  myRoom: "Моя комната",
  room: "Комната",
  teamSearch: "Поиск команды",
  privateRoomName: (code: string) => `Комната ${code}`,
  sidebarGameRoom: (game: string) => `${inlineName(game)} • ПК`,
  panelGameRoom: (game: string) => `${inlineName(game)} — Игровая комната`,

  // The room list's joins and leaves.
  alreadyInOwnRoom: "Вы уже в своей комнате",
  joinedOwnRoom: "Подключился к своей комнате",
  creatingRoom: "Создание комнаты...",
  roomNotCreated: "Ошибка создания комнаты",
  roomCreated: (code: string) => `Комната создана! Код: ${code}`,
  codeLength: "Код должен быть 6 символов",
  joinedRoom: (name: string) => `Подключился к комнате ${inlineName(name)}`,
  alreadyInMemberRoom: (name: string) => `Вы уже в комнате ${inlineName(name)}`,
  connectingTo: (name: string) => `Подключение к ${inlineName(name)}...`,
  cannotConnectToRoom: "Не удалось подключиться к комнате",
  connectionFailed: "Ошибка подключения",
  parked: "Отключено от комнаты. Нажмите чтобы переподключиться.",
  leftRoom: "Вы вышли из комнаты",
  removedFromRoom: "Вас удалили из комнаты",
  roomLimit: (max: number) => `Максимум ${countOf(max, ROOMS)}`,
  codeCopied: (code: string) => `Код скопирован: ${code}`,

  // Moderation.
  kicked: (name: string) => `${inlineName(name)} удалён из комнаты`,
  muted: (name: string) => `${inlineName(name)} заглушен`,
  roomClosed: "Комната закрыта",
  roomNotClosed: "Ошибка закрытия комнаты",

  // The room status poller.
  inactivityWarning: "⚠️ Комната закроется через 5 минут из-за неактивности",
  roomDeleted: "Комната удалена",
  roomClosedForInactivity: "Комната закрыта из-за неактивности",
  systemSender: "Система",

  // The sidebar's room section and its menus.
  leaveRoom: "Выйти из комнаты",
  createPrivateRoom: "Создать приватную комнату",
  joinByCode: "Войти по коду",
  roomsTitle: (count: number, max: number) => `Комнаты (${count}/${max})`,
  myRoomToConnect: "Моя комната (подключиться)",
  toConnect: " (подключиться)",
  copyRoomCode: "Скопировать код комнаты",
  closeRoom: "Закрыть комнату",

  // The join-by-code dialog.
  joinByCodeTitle: "Войти в комнату по коду",
  roomCode: "Код комнаты",
  roomCodeHint: "Введите 6-символьный код комнаты",

  // The member list.
  clubMembers: (count: number) => `Участники клуба (${count})`,
  noMembers: "Нет других участников онлайн",
  joinMemberRoom: "Присоединиться к комнате",

  // The room panel and its chat.
  connected: "Подключено",
  notConnected: "Не подключено",
  emptyRoomTitle: "Твоя голосовая комната",
  emptyRoomHint: "Подключись, чтобы общаться голосом с друзьями",
  emptyRoomBoardHint: "Нужны тиммейты? Создай пост в «Ищут команду» ↓",
  closesIn: "Закрытие через",
  waitingForPlayers: "Ожидание участников",
  participantCount: (count: number) => countOf(count, PARTICIPANTS),
  roomCodeSuffix: (code: string) => ` • Код: ${code}`,
  roomChat: "Чат комнаты",
  chatSoundOn: "Включить звук чата",
  chatSoundOff: "Выключить звук чата",
  noMessages: "Сообщений пока нет",
  writeMessage: "Написать сообщение...",

  // The board.
  boardTitle: "Ищут команду",
  searchGame: "Поиск игры...",
  resetFilter: "Сбросить фильтр",
  createPost: "Создать пост",
  emptyBoardTitle: "Здесь появляются игроки в поиске команды",
  emptyBoardHint: "Нажми на пост чтобы присоединиться к голосовой комнате игрока.",
  emptyBoardCreateHint: "Или создай свой пост — тебя найдут!",
  /** Under the posts drawn so far, when the board lists more. */
  morePosts: (count: number) => `Показать ещё ${count}`,
  password: "Пароль",
  closeSearch: "Закрыть поиск",
  inRoom: "В комнате",
  filterByGame: "Фильтр по игре",
  passwordRequired: "Требуется пароль",
  replaceTitle: "Создать новый пост?",
  replaceMessage: "Ты в комнате с игроками. Создать новый пост? Ты выйдешь, но они смогут продолжить.",
  create: "Создать",
  enterGameName: "Введите название игры",
  postNotCreated: "Ошибка создания поста",
  postCreated: "Пост создан!",
  postCreatedListFull: "Пост создан! Выйди из одной комнаты чтобы подключиться.",
  postCreatedConnectYourself: "Пост создан! Подключись к комнате вручную.",
  postCreatedPressConnect: "Пост создан! Нажми 'Подключиться' в комнате.",
  postCreatedInRoom: "Пост создан! Ты в игровой комнате — жди тиммейтов.",
  searchClosed: "Поиск закрыт",
  roomNotFound: "Комната не найдена или закрыта",
  joinedPostRoom: (name: string) => `Подключился к ${inlineName(name)}`,

  // The post dialog and the post choices.
  game: "Игра",
  gameName: "Название игры",
  map: "Карта (опционально)",
  anyMap: "Любая карта",
  teamSize: "Ищу игроков в команду",
  keepPost: "Не снимать пост при заполнении",
  kickHint: "Можно выгнать неподходящего игрока — место освободится для других",
  visibility: "Кто увидит пост",
  postPassword: "Пароль для входа",
  postPasswordPlaceholder: "Оставьте пустым — вход свободный",
  otherGame: "Другое...",
  myClub: "Мой клуб",
  allClubs: "Все клубы",
  allPosts: "Все посты",
  onlyMyClub: "Только мой клуб",
  everyone: "Все пользователи",
  everyoneBadge: "Все",
  teamSizeChoice: (total: number) => `+${countOf(total - 1, PLAYERS_WANTED)} (всего ${total})`,
};
