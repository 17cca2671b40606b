import { defineConfig } from "vitest/config";
import { liveKitMissing } from "../../tools/livekit/livekit.mjs";
import base from "./vitest.config";

// The voice suites once more, on the real LiveKit server instead of ours. Where it is not installed they are
// skipped with the reason, except under CI, which must run them.
const VOICE_SUITES = [
  "voice-rooms.e2e.ts",
  "voice-audio.e2e.ts",
  "settings.e2e.ts",
  "screenshare.e2e.ts",
  "faults.e2e.ts",
  "output-device.e2e.ts",
];
const missing = liveKitMissing();
if (missing && process.env.CI === "true") throw new Error(missing);
if (missing) console.log(`the voice suites on the real LiveKit server are skipped: ${missing}`);

// Spread rather than merged: a merge would add these files to the base's instead of replacing them.
export default defineConfig({
  test: {
    ...base.test,
    include: missing ? [] : VOICE_SUITES,
    passWithNoTests: true,
    env: { VERIV_MEDIA_SERVER: "livekit" },
  },
});
