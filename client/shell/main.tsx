import { render } from "preact";
import { createApp } from "../foundation/controller";
import { App } from "./App";
import { FEATURES } from "./features";
import { watchWindowActivity } from "./ui/windowActivity";
import "../documents/style.css";

/**
 * Browser tests point discovery at their own loopback addresses before the page loads; the program
 * itself never sets this.
 */
declare global {
  interface Window {
    __VELMORA_DISCOVERY__?: { localAddress?: string; prefixes?: string[] };
  }
}

const app = createApp({
  features: FEATURES,
  localAddress: window.__VELMORA_DISCOVERY__?.localAddress,
  prefixes: window.__VELMORA_DISCOVERY__?.prefixes,
});

watchWindowActivity();
render(<App app={app} />, document.getElementById("app")!);
