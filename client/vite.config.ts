import { defineConfig } from "vitest/config";
import preact from "@preact/preset-vite";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

// The product's version is written once, in the tree's VERSION file.
const version = readFileSync(resolve(__dirname, "../VERSION"), "utf8").trim();

// The web view is Qt WebEngine 6.4 (Chromium 102): nothing newer may reach the bundle.
export default defineConfig({
  root: resolve(__dirname, "documents"),
  base: "/",
  plugins: [preact()],
  define: { __VERIV_VERSION__: JSON.stringify(version) },
  build: {
    target: "chrome102",
    outDir: resolve(__dirname, "dist"),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: {
      input: {
        index: resolve(__dirname, "documents/index.html"),
        overlay: resolve(__dirname, "documents/overlay.html"),
      },
    },
  },
  test: {
    root: __dirname,
    environment: "happy-dom",
    include: ["{foundation,shell,voice,vede,screenshare,overlay}/**/*.test.{ts,tsx}"],
  },
});
