import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { GUESS_WINDOW_MS, GuessLimit, MAX_WRONG_GUESSES } from "../src/guessLimit.ts";

describe("wrong password guesses", () => {
  it("allow five a minute, counting only the last minute's, and start over after a right one", () => {
    let now = 1_000_000;
    const limit = new GuessLimit(() => now);
    for (let guess = 0; guess < MAX_WRONG_GUESSES; guess++) {
      assert.equal(limit.exhausted("7:1"), false);
      limit.failed("7:1");
      now += 1000;
    }
    assert.equal(limit.exhausted("7:1"), true);
    assert.equal(limit.exhausted("8:1"), false, "another key");
    now += GUESS_WINDOW_MS - 5000;
    assert.equal(limit.exhausted("7:1"), false, "the first guess has left the window");
    limit.failed("7:1");
    assert.equal(limit.exhausted("7:1"), true);
    limit.succeeded("7:1");
    assert.equal(limit.exhausted("7:1"), false);
  });
});
