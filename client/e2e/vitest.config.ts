import { defineConfig } from "vitest/config";

// Browser tests: Debian chromium against the built client and the development club server on loopback.
export default defineConfig({
  test: {
    root: __dirname,
    environment: "node",
    include: ["**/*.e2e.ts"],
    testTimeout: 60000,
    hookTimeout: 60000,
    fileParallelism: false,
    reporters: ["verbose"],
  },
});
