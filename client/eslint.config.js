// Lint rules for the client. The layer rules at the end keep the import graph one-way (see README.md).
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import { importX, createNodeResolver } from "eslint-plugin-import-x";

export default tseslint.config(
  { ignores: ["dist/", "dist-bridge/", "node_modules/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "import-x": importX },
    settings: {
      "import-x/resolver-next": [createNodeResolver({ extensions: [".ts", ".tsx", ".js"] })],
      // Without these the cycle rule cannot read the modules it follows and finds nothing.
      "import-x/extensions": [".ts", ".tsx", ".js"],
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
    },
    rules: {
      "import-x/no-cycle": ["error", { ignoreExternal: true, includeTypes: true }],
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      "prefer-const": ["error", { ignoreReadBeforeAssign: true }],
    },
  },
  {
    // Tests may mount several features together; what they test is still one folder's code.
    files: ["**/*.{ts,tsx}"],
    ignores: ["**/*.test.{ts,tsx}"],
    rules: {
      "import-x/no-restricted-paths": [
        "error",
        {
          basePath: import.meta.dirname,
          zones: [
            layer("foundation", ["bridge", "shell", "vede", "voice", "screenshare", "overlay"]),
            layer("bridge", ["shell", "vede", "voice", "screenshare", "overlay"]),
            layer("shell/ui", ["shell", "vede", "voice", "screenshare", "overlay"], ["shell/ui"]),
            layer("voice", ["shell", "vede", "screenshare", "overlay"], ["shell/ui"]),
            layer("vede", ["shell", "screenshare", "overlay"], ["shell/ui"]),
            layer("screenshare", ["shell", "vede", "voice", "overlay"], ["shell/ui"]),
            layer("shell/settings", ["shell", "vede", "screenshare", "overlay"], ["shell/ui", "shell/settings"]),
            // The overlay window's document: a page of its own, drawn with the shared icons.
            layer("overlay", ["bridge", "shell", "vede", "voice", "screenshare"], ["shell/ui"]),
          ].flat(),
        },
      ],
    },
  },
);

/** The zones that keep `folder` from importing the `banned` folders, but for the `allowed` folders inside them. */
function layer(folder, banned, allowed = []) {
  return banned.map((from) => ({
    target: `./${folder}`,
    from: `./${from}`,
    except: allowed
      .filter((inside) => inside.startsWith(`${from}/`))
      .map((inside) => `./${inside.slice(from.length + 1)}`),
    message: `${folder}/ may not import ${from}/${from === "shell" ? ` but ${allowed.join("/, ")}/` : ""}: see client/README.md.`,
  }));
}
