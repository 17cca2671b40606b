import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { SpeakerDetector, dbovToLevel } from "../src/speakers.ts";

/** Feeds one packet every `everyMs` from `fromMs` to before `toMs`. */
function feed(detector: SpeakerDetector, sid: string, dbov: number, fromMs: number, toMs: number, everyMs = 20): void {
  for (let at = fromMs; at < toMs; at += everyMs) detector.observe(sid, dbov, at);
}

describe("speaker detection", () => {
  const CASES: { title: string; dbov: number; everyMs: number; active: boolean }[] = [
    { title: "continuous loud audio makes a speaker", dbov: 10, everyMs: 20, active: true },
    { title: "quiet audio does not", dbov: 60, everyMs: 20, active: false },
    { title: "a few loud packets (clicks) do not", dbov: 5, everyMs: 100, active: false },
  ];
  for (const { title, dbov, everyMs, active } of CASES) {
    it(title, () => {
      const detector = new SpeakerDetector();
      feed(detector, "PA_a", dbov, 0, 400, everyMs);
      const changes = detector.evaluate(400);
      assert.deepEqual(
        changes.map((c) => [c.sid, c.active]),
        active ? [["PA_a", true]] : [],
      );
      if (active) assert.ok(Math.abs(changes[0].level - dbovToLevel(dbov)) < 1e-9);
    });
  }

  it("reports a change only once, and silence (or DTX, no packets) clears the speaker", () => {
    const detector = new SpeakerDetector();
    feed(detector, "PA_a", 10, 0, 400);
    assert.equal(detector.evaluate(400).length, 1);
    feed(detector, "PA_a", 10, 400, 500);
    assert.deepEqual(detector.evaluate(500), []);
    assert.deepEqual(
      detector.active().map((c) => c.sid),
      ["PA_a"],
    );
    assert.deepEqual(detector.evaluate(1000), [{ sid: "PA_a", level: 0, active: false }]);
    assert.deepEqual(detector.active(), []);
  });

  it("reports a departing speaker inactive, and a silent one not at all", () => {
    const detector = new SpeakerDetector();
    feed(detector, "PA_a", 10, 0, 400);
    detector.evaluate(400);
    assert.deepEqual(detector.remove("PA_a"), [{ sid: "PA_a", level: 0, active: false }]);
    assert.deepEqual(detector.remove("PA_b"), []);
  });
});
