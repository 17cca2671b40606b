import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { describe, test } from "node:test";
import { defaultOptions, parseOptions } from "../src/config.ts";

const files: Record<string, string> = {
  "seats.json": '{"aaaa000011112222": "ПК-1", "bbbb000011112222": "ПК-2"}',
  "machines.json": '{"aaaa000011112222": "Аня", "bbbb000011112222": "Боря"}',
  "short-nickname.json": '{"aaaa000011112222": "А"}',
  "bad-machine.json": '{"aa/bb": "Аня"}',
  "list.json": '["ПК-1"]',
  "broken.json": "{",
};
const readText = (path: string) => {
  if (!(path in files)) throw new Error("no such file");
  return files[path];
};

describe("options", () => {
  test("defaults are the development values", () => {
    const parsed = parseOptions([], {}, readText);
    assert.deepEqual(parsed, { ok: true, options: defaultOptions });
    assert.equal(defaultOptions.port, 3003);
    assert.equal(defaultOptions.host, "127.0.0.1");
    assert.equal(defaultOptions.mediaUrl, "ws://127.0.0.1:7880");
    assert.equal(defaultOptions.apiKey, "devkey");
  });

  const accepted = [
    {
      case: "flags with separate values",
      argv: ["--host", "0.0.0.0", "--port", "0"],
      env: {},
      expect: { host: "0.0.0.0", port: 0 },
    },
    {
      case: "flags with inline values",
      argv: ["--club-name=Клуб", "--media-url=ws://10.0.0.5:7880"],
      env: {},
      expect: { clubName: "Клуб", mediaUrl: "ws://10.0.0.5:7880" },
    },
    {
      case: "environment",
      argv: [],
      env: { CLUB_PORT: "4000", LIVEKIT_API_KEY: "k", LIVEKIT_API_SECRET: "s" },
      expect: { port: 4000, apiKey: "k", apiSecret: "s" },
    },
    { case: "flags over environment", argv: ["--port", "5000"], env: { CLUB_PORT: "4000" }, expect: { port: 5000 } },
    {
      case: "timings",
      argv: ["--game-room-countdown-ms", "1500", "--private-room-lifetime-ms", "2500"],
      env: {},
      expect: { gameRoomCountdownMs: 1500, privateRoomLifetimeMs: 2500 },
    },
    {
      case: "a seat table file",
      argv: ["--seats", "seats.json"],
      env: {},
      expect: { seats: { aaaa000011112222: "ПК-1", bbbb000011112222: "ПК-2" } },
    },
    {
      case: "a machine table file",
      argv: [],
      env: { CLUB_MACHINES: "machines.json" },
      expect: { machines: { aaaa000011112222: "Аня", bbbb000011112222: "Боря" } },
    },
    { case: "the request log", argv: ["--request-log", "on"], env: {}, expect: { requestLog: true } },
  ];
  for (const { case: name, argv, env, expect } of accepted) {
    test(`reads ${name}`, () => {
      const parsed = parseOptions(argv, env, readText);
      assert.ok(parsed.ok, JSON.stringify(parsed));
      assert.deepEqual(parsed.options, { ...defaultOptions, ...expect });
    });
  }

  const refused = [
    { case: "an unknown flag", argv: ["--secret-mode"], error: /unknown option/ },
    { case: "a flag without value", argv: ["--port"], error: /needs a value/ },
    { case: "a port out of range", argv: ["--port", "70000"], error: /--port/ },
    { case: "a port that is not a number", argv: ["--port", "abc"], error: /--port/ },
    { case: "a zero countdown", argv: ["--game-room-countdown-ms", "0"], error: /positive/ },
    { case: "a media URL without scheme", argv: ["--media-url", "127.0.0.1:7880"], error: /--media-url/ },
    { case: "a missing seat table", argv: ["--seats", "none.json"], error: /cannot read/ },
    { case: "a seat table that is not JSON", argv: ["--seats", "broken.json"], error: /cannot read/ },
    { case: "a seat table that is a list", argv: ["--seats", "list.json"], error: /JSON object/ },
    {
      case: "a machine table with a nickname too short",
      argv: ["--machines", "short-nickname.json"],
      error: /2 to 50/,
    },
    {
      case: "a machine table with a key that is no machine identifier",
      argv: ["--machines", "bad-machine.json"],
      error: /no machine identifier/,
    },
    { case: "a request log that is neither on nor off", argv: ["--request-log", "yes"], error: /on or off/ },
  ];
  for (const { case: name, argv, error } of refused) {
    test(`refuses ${name}`, () => {
      const parsed = parseOptions(argv, {}, readText);
      assert.equal(parsed.ok, false);
      if (!parsed.ok) assert.match(parsed.error, error);
    });
  }
});

describe("command line", () => {
  test("npm start prints where it listens and the key, never the secret", async () => {
    const secret = "a-secret-that-must-not-be-printed-0123456789";
    // Node itself, not a wrapper, so the stop signal reaches the server.
    const child = spawn(process.execPath, ["--import", "tsx", "src/main.ts", "--port", "0", "--api-secret", secret], {
      stdio: ["ignore", "pipe", "pipe"],
    });
    let output = "";
    const url = await new Promise<string>((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no listening line in: ${output}`)), 15000);
      child.stdout.on("data", (chunk: Buffer) => {
        output += chunk.toString();
        const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(output);
        if (match) {
          clearTimeout(timer);
          resolve(match[1]);
        }
      });
    });
    try {
      assert.deepEqual(await (await fetch(`${url}/info`)).json(), { name: "Velmora Club" });
      assert.match(output, /API key devkey/);
      assert.doesNotMatch(output, new RegExp(secret));
      assert.doesNotMatch(output, /development API secret/, "a secret of one's own is not called the development one");
    } finally {
      const exited = new Promise((resolve) => child.once("exit", resolve));
      child.kill("SIGTERM");
      assert.equal(await exited, 0, "SIGTERM closes the server cleanly");
    }
  });
});
