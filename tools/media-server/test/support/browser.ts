// Headless Debian Chromium with the test page (livekit-client bundled by esbuild), served from loopback.
import { readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { fileURLToPath } from "node:url";
import { build } from "esbuild";
import { chromium, type Browser, type Page } from "playwright-core";

/**
 * The project's test browser flags: nothing leaves the machine, media devices are fakes, WebRTC on loopback,
 * and the capture prompt answers itself.
 */
const TEST_FLAGS: Record<"offline" | "headless" | "webrtc" | "capturePrompt", string[]> = JSON.parse(
  readFileSync(fileURLToPath(new URL("../../../../tests/chromium-flags.json", import.meta.url)), "utf8"),
);
const CHROMIUM_ARGS = [
  ...TEST_FLAGS.headless,
  ...TEST_FLAGS.offline,
  ...TEST_FLAGS.webrtc,
  ...TEST_FLAGS.capturePrompt,
];

export interface TestBrowser {
  /** A page with the harness; `query` is the page address's query ("?connections=two"). */
  newPage(query?: string): Promise<Page>;
  close(): Promise<void>;
}

async function bundlePage(): Promise<string> {
  const result = await build({
    entryPoints: [fileURLToPath(new URL("../e2e/page.ts", import.meta.url))],
    bundle: true,
    format: "esm",
    target: "chrome102",
    write: false,
    logLevel: "silent",
  });
  return result.outputFiles[0].text;
}

function servePage(script: string): Promise<Server> {
  const server = createServer((req, res) => {
    if (req.url === "/page.js") {
      res.writeHead(200, { "Content-Type": "text/javascript" });
      res.end(script);
    } else {
      res.writeHead(200, { "Content-Type": "text/html" });
      res.end(
        '<!doctype html><meta charset="utf-8"><title>media-server e2e</title><script type="module" src="/page.js"></script>',
      );
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

export async function launchBrowser(): Promise<TestBrowser> {
  const pageServer = await servePage(await bundlePage());
  const origin = `http://127.0.0.1:${(pageServer.address() as AddressInfo).port}`;
  const browser: Browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: CHROMIUM_ARGS });
  return {
    async newPage(query = "") {
      const page = await browser.newPage();
      page.on("console", (message) => {
        if (process.env.E2E_CONSOLE) console.log(`[page] ${message.text()}`);
      });
      await page.goto(`${origin}/index.html${query}`);
      await page.waitForFunction(() => "harness" in window);
      return page;
    },
    async close() {
      await browser.close();
      await new Promise((resolve) => pageServer.close(resolve));
    },
  };
}
