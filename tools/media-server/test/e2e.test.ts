// End to end: the real livekit-client in headless Chromium against the server on loopback, and the same
// suite against the real LiveKit server, which ours stands in for: what passes there is the reference.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import { RoomServiceClient } from "livekit-server-sdk";
import type { Page } from "playwright-core";
import { liveKitMissing, startLiveKit } from "../../livekit/livekit.mjs";
import { startMediaServer } from "../src/server.ts";
import { launchBrowser, type TestBrowser } from "./support/browser.ts";
import { API_KEY, API_SECRET, joinToken } from "./support/tokens.ts";
import { waitFor } from "./support/wait.ts";

const ROOM = "vede-room-e2e";

// The SDK asks for one peer connection per participant (the "/rtc/v1" path); told not to, it takes two.
const PATHS = [
  { title: "one peer connection", query: "", connections: 1 },
  { title: "two peer connections", query: "?connections=two", connections: 2 },
];

const TARGETS: { title: string; skip: string | false; start(): Promise<{ url: string; close(): Promise<void> }> }[] = [
  {
    title: "this server",
    skip: false,
    start: () =>
      startMediaServer({
        port: 0,
        apiKey: API_KEY,
        apiSecret: API_SECRET,
        log: process.env.E2E_CONSOLE ? console.log : undefined,
      }),
  },
  {
    title: "the real LiveKit server",
    // Skipped where it is not installed, but never under CI, which must run it.
    skip: process.env.CI === "true" ? false : (liveKitMissing() ?? false),
    start: async () => {
      const real = await startLiveKit({ host: "127.0.30.1", apiKey: API_KEY, apiSecret: API_SECRET });
      return { url: real.url, close: () => real.stop() };
    },
  },
];

const SUITES = TARGETS.flatMap((target) =>
  PATHS.map((path) => ({
    target,
    path,
    title: `livekit-client 2.25 in Chromium, ${path.title}, on ${target.title}`,
    options: { timeout: 600000, skip: target.skip },
  })),
);

for (const { target, path, title, options } of SUITES)
  describe(title, options, () => {
    let server: { url: string; close(): Promise<void> };
    let browser: TestBrowser;
    let service: RoomServiceClient;
    const pages: Record<string, Page> = {};
    const trackSids: Record<string, string> = {};

    const events = (who: string) => pages[who].evaluate(() => window.harness.events.slice());
    const waitForEvent = (who: string, event: string) =>
      waitFor(
        `${who} to see ${event}`,
        () => events(who),
        (list) => list.includes(event),
      );
    const join = async (who: string, room = ROOM) => {
      pages[who] = await browser.newPage(path.query);
      const token = await joinToken(room, who);
      await pages[who].evaluate(([url, jwt]) => window.harness.connect(url, jwt), [server.url, token] as const);
    };

    before(async () => {
      server = await target.start();
      service = new RoomServiceClient(server.url.replace("ws://", "http://"), API_KEY, API_SECRET);
      browser = await launchBrowser();
    });

    after(async () => {
      await browser?.close();
      await server?.close();
    });

    it("joins, publishes and meets a participant who comes later", { timeout: 90000 }, async () => {
      await join("alice");
      trackSids.alice = await pages.alice.evaluate(() => window.harness.publishTone());
      await join("bob");
      trackSids.bob = await pages.bob.evaluate(() => window.harness.publishTone());
      await waitForEvent("alice", "ParticipantConnected:bob");
      assert.deepEqual(await pages.bob.evaluate(() => window.harness.remoteIdentities()), ["alice"]);
      for (const who of ["alice", "bob"]) {
        assert.equal(await pages[who].evaluate(() => window.harness.openPeerConnections()), path.connections);
      }
    });

    it("delivers each one's audio to the other, with growing inbound bytes", { timeout: 90000 }, async () => {
      await waitForEvent("bob", "TrackSubscribed:alice:audio");
      await waitForEvent("alice", "TrackSubscribed:bob:audio");
      for (const who of ["alice", "bob"]) {
        const first = await waitFor(
          `${who} inbound audio`,
          () => pages[who].evaluate(() => window.harness.inboundAudioBytes()),
          (bytes) => bytes > 0,
        );
        await waitFor(
          `${who} inbound audio to grow`,
          () => pages[who].evaluate(() => window.harness.inboundAudioBytes()),
          (bytes) => bytes > first + 2000,
        );
      }
    });

    it("carries data both ways in the sender's name", { timeout: 90000 }, async () => {
      await pages.alice.evaluate(() => window.harness.sendData("hello from alice"));
      await pages.bob.evaluate(() => window.harness.sendData("hello from bob"));
      const seenBy = (who: string) => pages[who].evaluate(() => window.harness.received.slice());
      assert.deepEqual(
        await waitFor(
          "bob to get data",
          () => seenBy("bob"),
          (r) => r.length > 0,
        ),
        [{ from: "alice", text: "hello from alice" }],
      );
      assert.deepEqual(
        await waitFor(
          "alice to get data",
          () => seenBy("alice"),
          (r) => r.length > 0,
        ),
        [{ from: "bob", text: "hello from bob" }],
      );
    });

    it("shows a tone as the active speaker and clears it on silence", { timeout: 90000 }, async () => {
      await pages.bob.evaluate(() => window.harness.setTone(false));
      const speakers = (who: string) => pages[who].evaluate(() => window.harness.activeSpeakers());
      await waitFor(
        "alice as active speaker",
        () => speakers("bob"),
        (list) => list.join() === "alice",
      );
      await pages.alice.evaluate(() => window.harness.setTone(false));
      await waitFor(
        "no active speaker",
        () => speakers("bob"),
        (list) => list.length === 0,
      );
    });

    it("passes a client's own mute and unmute to the others", { timeout: 90000 }, async () => {
      await pages.alice.evaluate(() => window.harness.setMuted(true));
      await waitForEvent("bob", "TrackMuted:alice");
      await pages.alice.evaluate(() => window.harness.setMuted(false));
      await waitForEvent("bob", "TrackUnmuted:alice");
    });

    it("mutes a participant on the server's initiative through RoomService", { timeout: 90000 }, async () => {
      const track = await service.mutePublishedTrack(ROOM, "bob", trackSids.bob, true);
      assert.equal(track.sid, trackSids.bob);
      assert.equal(track.muted, true);
      await waitForEvent("bob", "TrackMuted:bob");
      await waitForEvent("alice", "TrackMuted:bob");
    });

    it(
      "gives a third participant every published track; one who publishes nothing is announced within 3 s",
      { timeout: 90000 },
      async () => {
        await join("carol");
        await waitForEvent("carol", "TrackSubscribed:alice:audio");
        await waitForEvent("carol", "TrackSubscribed:bob:audio");
        await waitForEvent("alice", "ParticipantConnected:carol");
      },
    );

    it(
      "removes a kicked participant: PARTICIPANT_REMOVED there, ParticipantDisconnected here",
      { timeout: 90000 },
      async () => {
        await service.removeParticipant(ROOM, "bob");
        await waitForEvent("bob", "Disconnected:PARTICIPANT_REMOVED");
        await waitForEvent("alice", "ParticipantDisconnected:bob");
        await waitForEvent("carol", "ParticipantDisconnected:bob");
      },
    );

    it("ends a session the client leaves with CLIENT_INITIATED", { timeout: 90000 }, async () => {
      await pages.carol.evaluate(() => window.harness.disconnect());
      await waitForEvent("carol", "Disconnected:CLIENT_INITIATED");
      await waitForEvent("alice", "ParticipantDisconnected:carol");
      assert.deepEqual(await pages.alice.evaluate(() => window.harness.remoteIdentities()), []);
    });

    it("keeps sending to one whose first track was gone: a later newcomer is heard", { timeout: 90000 }, async () => {
      const room = "vede-room-e2e-second";
      await join("erin", room);
      await pages.erin.evaluate(() => window.harness.publishTone());
      // frank's subscriber connection starts with erin's track in it.
      await join("frank", room);
      await waitForEvent("frank", "TrackSubscribed:erin:audio");
      await pages.erin.evaluate(() => window.harness.disconnect());
      await waitForEvent("frank", "ParticipantDisconnected:erin");
      await join("gina", room);
      await pages.gina.evaluate(() => window.harness.publishTone());
      await waitForEvent("frank", "TrackSubscribed:gina:audio");
      const before = await pages.frank.evaluate(() => window.harness.inboundAudioBytes());
      await waitFor(
        "frank inbound audio from gina",
        () => pages.frank.evaluate(() => window.harness.inboundAudioBytes()),
        (bytes) => bytes > before + 2000,
      );
    });

    it("refuses a forged token", { timeout: 90000 }, async () => {
      const page = await browser.newPage(path.query);
      const forged = await joinToken(ROOM, "mallory", {}, "not-the-server-secret-0123456789-abcdef");
      const error = await page.evaluate(
        ([url, jwt]) =>
          window.harness.connect(url, jwt).then(
            () => "connected",
            (e: Error) => e.message,
          ),
        [server.url, forged] as const,
      );
      assert.match(error, /signature/);
    });
  });
