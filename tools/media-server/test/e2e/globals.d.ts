import type { Harness } from "./page.ts";

declare global {
  interface Window {
    harness: Harness;
  }
}
