// The servers and the browser of a voice browser suite, started before its tests and stopped after.
// Apart from voiceServers.ts, which the benchmarks load outside the test runner.
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll } from "vitest";
import { startStaticServer } from "./servers";
import { launchVoiceBrowser, signedIn, startMediaServer, startVoiceClubServer, type ToolServer } from "./voiceServers";

export interface VoiceSuiteSetup {
  /** Loopback address of the club server and its media server. */
  club: string;
  /** Loopback address of the static server for client/dist. */
  static: string;
  clubName: string;
  clubArgs?: string[];
  browserArgs?: string[];
  /** Further club servers with no media server at their address. */
  clubsWithoutMedia?: Array<{ address: string; clubName: string }>;
}

export interface VoiceSuite {
  browser(): Browser;
  siteUrl(): string;
  /** A signed-in page on a fresh profile that finds the club at `address` (the suite's club unless given). */
  signIn(nickname: string, options?: { address?: string; initScript?: () => void }): Promise<Page>;
}

export function voiceSuite(setup: VoiceSuiteSetup): VoiceSuite {
  let browser: Browser | undefined;
  let site: { url: string; stop(): Promise<void> } | undefined;
  const servers: ToolServer[] = [];

  beforeAll(async () => {
    site = await startStaticServer(setup.static);
    servers.push(await startMediaServer(setup.club));
    servers.push(await startVoiceClubServer(setup.club, setup.clubName, setup.clubArgs));
    for (const other of setup.clubsWithoutMedia ?? [])
      servers.push(await startVoiceClubServer(other.address, other.clubName));
    browser = await launchVoiceBrowser(setup.browserArgs);
  });

  afterAll(async () => {
    await browser?.close();
    await Promise.all(servers.map((server) => server.stop()));
    await site?.stop();
  });

  const started = <T>(value: T | undefined): T => {
    if (value === undefined) throw new Error("the voice suite's servers and browser did not start");
    return value;
  };
  return {
    browser: () => started(browser),
    siteUrl: () => started(site).url,
    signIn: (nickname, options = {}) =>
      signedIn(started(browser), started(site).url, options.address ?? setup.club, nickname, options.initScript),
  };
}
