import { describe, expect, test, vi } from "vitest";
import type { VoiceTokenResult } from "../foundation/api/livekit";
import { createLifetime } from "../foundation/lifetime";
import { activeRoom, RoomList } from "./roomList";
import type { RoomRecord } from "../foundation/contracts";
import { MAX_ROOMS } from "./roomRecord";
import { errorNotice, joinRoom, type JoinDoor, type JoinPlan } from "./roomJoin";

const entry = (id: string, roomName: string, token: string | null = "t"): RoomRecord => ({
  id,
  roomName,
  token,
  gameName: null,
  displayName: roomName,
  isOwner: false,
  participantCount: 0,
  participants: [],
});

interface World {
  list: RoomList;
  door: JoinDoor & { token: () => string | null };
  /** Ends the session: a join waiting on it must do nothing more. */
  endSession(): void;
  /** The player clicks another listed room. */
  chooseOther(): void;
}

interface Case {
  plan: Partial<JoinPlan> | null;
  /** Listed before the join, besides "other". */
  listed: RoomRecord[];
  /** Runs while the token request waits. */
  during?: (world: World) => void;
  signedOut?: boolean;
  /** The listed room the player is in when he asks for the join. */
  activeAtStart?: string;
}

async function run({ plan, listed, during = () => undefined, signedOut = false, activeAtStart }: Case) {
  const session = createLifetime();
  const toasts: string[] = [];
  const requested: string[] = [];
  const setView = vi.fn();
  const done = vi.fn();
  const logError = vi.fn();
  const list = new RoomList({
    token: () => "tok",
    session: () => session,
    guest: () => ({ id: 7 }),
    requestVoiceToken: async () => ({ success: true, token: "unused" }),
    clearBans: async () => ({ kind: "answer", ok: true, status: 200, data: {} }),
    emitVoiceRoomJoined: () => undefined,
    emitVoiceRoomLeft: () => undefined,
    showToast: () => undefined,
    setView: () => undefined,
  });
  for (const room of listed) list.addRoom(room, false);
  list.addRoom(entry("other", "room-other"), false);
  if (activeAtStart) list.setActiveRoomId(activeAtStart);
  const door = {
    token: () => (signedOut ? null : "tok"),
    setView,
    showToast: (text: string, kind = "info") => void toasts.push(`${kind}:${text}`),
    logError,
  };
  const world: World = {
    list,
    door,
    endSession: () => session.end(),
    chooseOther: () => list.chooseRoom("other"),
  };
  const full: JoinPlan | null = plan && {
    roomName: "room-x",
    failure: () => errorNotice("отказ"),
    landing: { record: (token, name) => entry("new", name, token) },
    success: "вошёл",
    done,
    request: async (name) => {
      requested.push(name);
      during(world);
      return { success: true, token: `tok-${name}` } as VoiceTokenResult;
    },
    ...plan,
  };
  await joinRoom(list, door, full);
  return {
    toasts,
    requested,
    login: setView.mock.calls.length > 0,
    done: done.mock.calls.length,
    active: activeRoom(list.state)?.id ?? null,
    names: list.state.rooms.map((room) => `${room.id}=${room.roomName}:${room.token}`),
    logged: logError.mock.calls.length,
  };
}

const refused: VoiceTokenResult = { success: false, error: "not_found" };
const full = Array.from({ length: MAX_ROOMS - 1 }, (_, i) => entry(`f${i}`, `room-f${i}`));

describe("the join routine", () => {
  test.each([
    {
      name: "a join with no player to join as goes to the login screen and sends nothing",
      plan: null,
      listed: [],
      expected: { login: true, requested: [], toasts: [], active: null },
    },
    {
      name: "a signed-out join goes to the login screen",
      plan: {},
      listed: [],
      signedOut: true,
      expected: { login: true, requested: [], toasts: [] },
    },
    {
      name: "a refusal is shown and nothing is sent",
      plan: { refusal: "нельзя" },
      listed: [],
      expected: { requested: [], toasts: ["error:нельзя"], active: null },
    },
    {
      name: "a listed room is entered instead of joined, and the player is told he joined it",
      plan: { listed: { text: "уже там" } },
      listed: [entry("x", "room-x")],
      expected: { requested: [], toasts: ["success:вошёл"], active: "x" },
    },
    {
      name: "a listed room the player is in already: he is told so",
      plan: { listed: { text: "уже там" } },
      listed: [entry("x", "room-x")],
      activeAtStart: "x",
      expected: { requested: [], toasts: ["info:уже там"], active: "x" },
    },
    {
      name: "a listed idle room is chosen too unless it is to be replaced",
      plan: { listed: { text: "уже там" } },
      listed: [entry("x", "room-x", null)],
      expected: { requested: [], toasts: ["info:уже там"], active: "x" },
    },
    {
      name: "a listed room with a token is chosen even where idle ones are replaced",
      plan: { listed: { text: "уже там", replaceIdle: true } },
      listed: [entry("x", "room-x")],
      activeAtStart: "other",
      expected: { requested: [], toasts: ["success:вошёл"], active: "x" },
    },
    {
      name: "an idle room to be replaced goes, and does not count against the limit",
      plan: { listed: { text: "уже там", replaceIdle: true } },
      listed: [...full.slice(1), entry("x", "room-x", null)],
      expected: { requested: ["room-x"], toasts: ["success:вошёл"], active: "new" },
    },
    {
      name: "a full list refuses a new room",
      plan: {},
      listed: full,
      expected: { requested: [], toasts: [`error:Максимум ${MAX_ROOMS} комнат`], active: null },
    },
    {
      name: "a join already under way makes the second do nothing",
      plan: { start: () => false },
      listed: [],
      expected: { requested: [], toasts: [], done: 0 },
    },
    {
      name: "a granted token lists the room, makes it active and says so after the connecting line",
      plan: { connecting: "подключение" },
      listed: [],
      expected: { requested: ["room-x"], toasts: ["info:подключение", "success:вошёл"], active: "new", done: 1 },
    },
    {
      name: "a room chosen elsewhere meanwhile is listed but not made active",
      plan: { elsewhere: "создано" },
      listed: [],
      during: (world: World) => world.chooseOther(),
      expected: {
        toasts: ["success:создано"],
        active: "other",
        names: ["other=room-other:t", "new=room-x:tok-room-x"],
      },
    },
    {
      name: "a join without a choice lists its room, leaves the active one and says so",
      plan: { choose: false },
      listed: [],
      expected: { toasts: ["success:вошёл"], active: null, names: ["other=room-other:t", "new=room-x:tok-room-x"] },
    },
    {
      name: "a refused token shows the plan's failure and lists nothing",
      plan: { request: async () => refused },
      listed: [],
      expected: { toasts: ["error:отказ"], active: null, done: 1, names: ["other=room-other:t"] },
    },
    {
      name: "a quiet failure shows nothing",
      plan: { request: async () => refused, failure: () => null },
      listed: [],
      expected: { toasts: [], done: 1 },
    },
    {
      name: "a session ended while the token was on its way does nothing more",
      plan: {},
      listed: [],
      during: (world: World) => world.endSession(),
      expected: { toasts: [], done: 0, names: ["other=room-other:t"] },
    },
    {
      name: "a resolve step's refusal is shown and the join ends",
      plan: { resolve: async () => ({ refusal: "пост закрыт" }) },
      listed: [],
      expected: { requested: [], toasts: ["error:пост закрыт"], done: 1 },
    },
    {
      name: "the token is asked for the room the resolve step names",
      plan: { resolve: async () => ({ roomName: "room-y" }) },
      listed: [],
      expected: { requested: ["room-y"], active: "new", names: ["other=room-other:t", "new=room-y:tok-room-y"] },
    },
    {
      name: "a resolved room listed already is chosen, looked for only once it is named",
      plan: { listed: { text: "уже там" }, resolve: async () => ({ roomName: "room-y" }) },
      listed: [...full.slice(1), entry("y", "room-y")],
      expected: { requested: [], toasts: [`error:Максимум ${MAX_ROOMS} комнат`] },
    },
    {
      name: "a resolved room listed already is chosen instead of joined",
      plan: { listed: { text: "уже там" }, resolve: async () => ({ roomName: "room-y" }) },
      listed: [entry("y", "room-y")],
      expected: { requested: [], toasts: ["success:вошёл"], active: "y", done: 1 },
    },
    {
      name: "a resolved room the player is in already: he is told so",
      plan: { listed: { text: "уже там" }, resolve: async () => ({ roomName: "room-y" }) },
      listed: [entry("y", "room-y")],
      activeAtStart: "y",
      expected: { requested: [], toasts: ["info:уже там"], active: "y", done: 1 },
    },
    {
      name: "a request that throws is logged and shows the plan's text",
      plan: {
        broken: { text: "сломалось" },
        request: async () => {
          throw new Error("boom");
        },
      },
      listed: [],
      expected: { toasts: ["error:сломалось"], logged: 1, done: 1, active: null },
    },
  ] as (Case & { name: string; expected: object })[])("$name", async ({ expected, ...join }) => {
    expect(await run(join)).toMatchObject(expected);
  });

  test("a request that throws without a plan for it rejects the join", async () => {
    const plan = { request: () => Promise.reject(new Error("boom")) };
    await expect(run({ plan, listed: [] })).rejects.toThrow("boom");
  });
});
