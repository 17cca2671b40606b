import { defineConfig } from "vitest/config";
import preact from "@preact/preset-vite";
import { resolve } from "node:path";

// The web view is Qt WebEngine 6.4 (Chromium 102): nothing newer may reach the bundle.
export default defineConfig({
  root: resolve(__dirname, "documents"),
  base: "/",
  plugins: [preact()],
  build: {
    target: "chrome102",
    outDir: resolve(__dirname, "dist"),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: {
      input: {
        index: resolve(__dirname, "documents/index.html"),
      },
    },
  },
  test: {
    root: __dirname,
    environment: "happy-dom",
    include: ["{foundation,shell,voice,vede,screenshare}/**/*.test.{ts,tsx}"],
  },
});
