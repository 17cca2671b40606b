import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { DEFAULT_API_SECRET, parseArgs, resolveOptions, usesDevelopmentDefaults } from "../src/config.ts";

describe("command line", () => {
  const CASES: { title: string; argv: string[]; env?: NodeJS.ProcessEnv; expected: ReturnType<typeof parseArgs> }[] = [
    { title: "no options", argv: [], expected: { ok: true, options: {} } },
    {
      title: "every option",
      argv: ["--host", "127.0.0.2", "--port", "0", "--api-key", "k", "--api-secret", "s", "--ice-address", "127.0.0.3"],
      expected: {
        ok: true,
        options: { host: "127.0.0.2", port: 0, apiKey: "k", apiSecret: "s", iceAddress: "127.0.0.3" },
      },
    },
    {
      title: "the secret from the environment",
      argv: [],
      env: { MEDIA_API_SECRET: "from-env" },
      expected: { ok: true, options: { apiSecret: "from-env" } },
    },
    {
      title: "a flag over the environment",
      argv: ["--api-secret", "flag"],
      env: { MEDIA_API_SECRET: "env" },
      expected: { ok: true, options: { apiSecret: "flag" } },
    },
    { title: "an unknown option", argv: ["--verbose"], expected: { ok: false, error: "unknown option: --verbose" } },
    { title: "a missing value", argv: ["--port"], expected: { ok: false, error: "missing value for --port" } },
    { title: "a port out of range", argv: ["--port", "70000"], expected: { ok: false, error: "invalid port: 70000" } },
  ];
  for (const { title, argv, env, expected } of CASES) {
    it(`reads ${title}`, () => {
      assert.deepEqual(parseArgs(argv, env), expected);
    });
  }

  it("binds ICE to the host address unless told otherwise, and knows the development credentials", () => {
    const options = resolveOptions({ host: "127.0.0.9" });
    assert.equal(options.iceAddress, "127.0.0.9");
    assert.equal(options.port, 7880);
    assert.equal(usesDevelopmentDefaults(options), true);
    assert.equal(options.apiSecret, DEFAULT_API_SECRET);
    assert.equal(usesDevelopmentDefaults(resolveOptions({ apiKey: "club", apiSecret: "a-real-secret" })), false);
  });
});
