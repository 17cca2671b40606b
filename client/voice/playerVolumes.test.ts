import { describe, expect, test } from "vitest";
import { memoryStore } from "../foundation/storage";
import { INHERITED_NAMES } from "./testing/fakes";
import { nicknameOf, PLAYER_VOLUMES_KEY, PlayerVolumes, readPlayerVolumes, volumeOf } from "./playerVolumes";

describe("reading the stored volumes", () => {
  test.each([
    ["nothing stored", null, {}],
    ["not JSON", "{oops", {}],
    ["not a map", "[1,2]", {}],
    ["a number", "150", {}],
    ["well-formed entries kept, others dropped", '{"Аня":150,"Боря":"loud","":50,"Вова":0}', { Аня: 150, Вова: 0 }],
    ["out of range held within 0…200 and whole", '{"Аня":999,"Боря":-5,"Вова":33.6}', { Аня: 200, Боря: 0, Вова: 34 }],
    ["100 % is the default, not an entry", '{"Аня":100}', {}],
  ])("%s", (_title, text, volumes) => {
    expect(readPlayerVolumes(text)).toEqual(volumes);
  });
});

describe("a player's volume", () => {
  test.each([
    ["Аня", "Аня"],
    ["Аня [ПК 5]", "Аня"],
    ["  Боря  ", "Боря"],
  ])("display name %j is nickname %j", (name, nickname) => {
    expect(nicknameOf(name)).toBe(nickname);
  });

  test("is remembered per nickname across runs, and a reset forgets it", () => {
    const storage = memoryStore();
    const first = new PlayerVolumes(storage);
    first.setVolume("Аня [ПК 5]", 150);
    first.setVolume("Боря", 0);
    expect(JSON.parse(storage.getItem(PLAYER_VOLUMES_KEY)!)).toEqual({ Аня: 150, Боря: 0 });

    const next = new PlayerVolumes(storage);
    expect(volumeOf(next.state.get().volumes, "Аня [ПК 7]")).toBe(150);
    expect(volumeOf(next.state.get().volumes, "Боря")).toBe(0);
    expect(volumeOf(next.state.get().volumes, "Вова")).toBe(100);

    next.reset("Аня");
    next.setVolume("Боря", 100);
    expect(next.state.get().volumes).toEqual({});
    expect(storage.getItem(PLAYER_VOLUMES_KEY)).toBeNull();
  });

  test("is held within 0…200", () => {
    const volumes = new PlayerVolumes(memoryStore());
    volumes.setVolume("Аня", 250);
    volumes.setVolume("Боря", -1);
    expect(volumes.state.get().volumes).toEqual({ Аня: 200, Боря: 0 });
  });
});

describe.each(INHERITED_NAMES)("a player named %j", (name) => {
  test("plays at 100 % until his volume is set, under his name and with a note after it", () => {
    expect(volumeOf({}, name)).toBe(100);
    expect(volumeOf({}, `${name} [ПК 3]`)).toBe(100);
    expect(volumeOf(readPlayerVolumes('{"Аня":50}'), name)).toBe(100);
  });

  test("keeps his own volume across runs, touching no one else's, and forgets it on reset", () => {
    const storage = memoryStore();
    const first = new PlayerVolumes(storage);
    first.setVolume("Аня", 150);
    first.setVolume(name, 40);
    const next = new PlayerVolumes(storage);
    expect([volumeOf(next.state.get().volumes, name), volumeOf(next.state.get().volumes, "Аня")]).toEqual([40, 150]);
    next.reset(name);
    expect(volumeOf(next.state.get().volumes, name)).toBe(100);
    expect(JSON.parse(storage.getItem(PLAYER_VOLUMES_KEY)!)).toEqual({ Аня: 150 });
    expect(Object.getPrototypeOf(next.state.get().volumes)).toBe(Object.prototype);
  });

  test("a stored entry under his name that is no volume counts as none", () => {
    expect(volumeOf(readPlayerVolumes(JSON.stringify({ [name]: "loud" })), name)).toBe(100);
    expect(volumeOf({ [name]: Number.NaN }, name)).toBe(100);
  });
});
