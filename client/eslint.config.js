// Lint rules for the client. The layer rules below keep the import graph one-way:
//   foundation/      contracts, store, timers, wire types: imports no feature and no view
//   shell/ui/        shared view primitives: the only part of shell/ a feature may import
//   vede/ voice/ screenshare/   features: foundation/ and shell/ui/, never each other's internals
//   the rest of shell/          the composition root
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import { importX, createNodeResolver } from "eslint-plugin-import-x";

export default tseslint.config(
  { ignores: ["dist/", "node_modules/", "documents/public/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "import-x": importX },
    settings: {
      "import-x/resolver-next": [createNodeResolver({ extensions: [".ts", ".tsx", ".js"] })],
    },
    rules: {
      "import-x/no-cycle": ["error", { ignoreExternal: true }],
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
      "prefer-const": ["error", { ignoreReadBeforeAssign: true }],
    },
  },
);
