import { defineConfig } from "vitest/config";
import { resolve } from "node:path";

// The bridge's two page scripts, each one function expression the host calls (see bridge.ts and relay.ts):
// `vite build --config bridge/vite.config.ts --mode bridge` (or `--mode relay`) writes dist-bridge/<mode>.js.
// The web view is Qt WebEngine 6.4 (Chromium 102).
const entries: Record<string, string> = { bridge: "installVerivBridge", relay: "installVerivRelay" };

export default defineConfig(({ mode }) => {
  const entry = entries[mode];
  if (!entry) throw new Error(`the bridge build takes --mode bridge or --mode relay, not ${mode}`);
  return {
    publicDir: false,
    build: {
      target: "chrome102",
      outDir: resolve(__dirname, "../dist-bridge"),
      emptyOutDir: false,
      minify: false,
      lib: { entry: resolve(__dirname, `${mode}.ts`), formats: ["iife"], name: "page", fileName: () => `${mode}.js` },
    },
    plugins: [
      {
        name: "veriv-page-function",
        // The module's code inside a function scope whose value is the script's function.
        generateBundle(_options, bundle) {
          for (const chunk of Object.values(bundle)) {
            if (chunk.type === "chunk") chunk.code = `(function () {\n${chunk.code}return page.${entry};\n})()\n`;
          }
        },
      },
    ],
  };
});
