// Screen sharing between browser pages through the development club server on loopback: a share seen
// as a playing picture, a second sharer refused, the stop, a late-comer and a sharer who closes the page;
// then a stranger of the club who plays the signalling by hand and gets nothing.
// Chromium's fake capture device stands in for the screen; ICE has no STUN server, host candidates only.
import { afterAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import { signInBot, type Bot } from "./clubBots";
import { joinByCode, privateRoom } from "./privateRoom";
import { picture, showsPicture } from "./screenSharePicture";
import { voiceSuite } from "./voiceSuite";
import type { TestWindow } from "./testWindow";
import { eventually, tileNames, toasts } from "./pageReads";

// Own loopback addresses, apart from the other browser suites.
const CLUB = "127.0.2.60";
const STATIC = "127.0.2.160";

const CLUB_URL = `http://${CLUB}:3003`;

const suite = voiceSuite({ club: CLUB, static: STATIC, clubName: "Клуб Экран" });

/** A signed-in page whose peer connections use no ICE server. */
const signIn = (nickname: string) =>
  suite.signIn(nickname, {
    initScript: () => {
      (window as unknown as TestWindow).__VELMORA_SCREEN_SHARE__ = { iceServers: [] };
    },
  });

const shareButton = (page: Page) => page.locator(".voice-btn.screen");
const viewerTitle = (page: Page) => page.locator(".screen-share-viewer .screen-share-title").allTextContents();

describe("sharing a screen in a private room", () => {
  let anna: Page;
  let boris: Page;
  /** Signed in from the start, joins the room only once a share runs. */
  let vika: Page;
  let code = "";

  test("A shares; B sees the picture playing above the voice room", async () => {
    [anna, boris, vika] = await Promise.all([signIn("Аня"), signIn("Боря"), signIn("Вика")]);
    code = await privateRoom(anna);
    await eventually(() => tileNames(anna)).toEqual(["Аня (ты)"]);
    await joinByCode(boris, code);
    await eventually(() => tileNames(anna)).toEqual(["Аня (ты)", "Боря"]);
    expect(await shareButton(anna).textContent()).toBe(" Показать экран");

    await shareButton(anna).click();
    await eventually(() => shareButton(anna).textContent()).toBe(" Остановить");
    expect(await shareButton(anna).getAttribute("class")).toBe("voice-btn screen active");
    await eventually(() => viewerTitle(boris)).toEqual(["Аня транслирует экран"]);
    await eventually(async () => {
      const { width, newFrames } = await picture(boris);
      return width > 0 && newFrames > 0;
    }).toBe(true);
    expect(await anna.locator(".screen-share-viewer").count()).toBe(0);
  });

  test("B is refused as a second sharer: a hint, then a warning for 5 s, no capture", async () => {
    expect(await shareButton(boris).getAttribute("class")).toBe("voice-btn screen disabled-hint");
    expect(await shareButton(boris).getAttribute("title")).toBe("Аня уже транслирует");
    await shareButton(boris).click();
    await eventually(() => boris.locator(".screen-share-warning").textContent()).toBe("Аня уже транслирует экран");
    expect(await toasts(boris)).toContain("Аня уже транслирует экран");
    expect(await shareButton(boris).textContent()).toBe(" Показать экран");
    await boris.locator(".screen-share-warning").waitFor({ state: "detached", timeout: 8000 });
  });

  test("A stops: B's viewer goes away", async () => {
    await shareButton(anna).click();
    await eventually(() => boris.locator(".screen-share-viewer").count()).toBe(0);
    expect(await shareButton(anna).textContent()).toBe(" Показать экран");
    expect(await shareButton(boris).getAttribute("class")).toBe("voice-btn screen");
  });

  test("a late-comer sees a running share; closing the sharer's page ends it for everyone", async () => {
    await shareButton(anna).click();
    await eventually(() => viewerTitle(boris)).toEqual(["Аня транслирует экран"]);
    await joinByCode(vika, code);
    await eventually(() => viewerTitle(vika)).toEqual(["Аня транслирует экран"]);
    await eventually(async () => (await picture(vika)).width > 0).toBe(true);

    await anna.close({ runBeforeUnload: true });
    await eventually(() => vika.locator(".screen-share-viewer").count()).toBe(0);
    await eventually(() => boris.locator(".screen-share-viewer").count()).toBe(0);
    await Promise.all([anna.context().close(), boris.context().close(), vika.context().close()]);
  });
});

/**
 * A signed-in page that also records every session description its engine is handed (wrapped before the
 * client's scripts run), and its console lines.
 */
async function signInRecording(nickname: string): Promise<{ page: Page; log: string[] }> {
  const page = await suite.signIn(nickname, {
    initScript: () => {
      const w = window as unknown as TestWindow;
      w.__VELMORA_SCREEN_SHARE__ = { iceServers: [] };
      w.__remoteDescriptions = [];
      const original = RTCPeerConnection.prototype.setRemoteDescription as (
        this: RTCPeerConnection,
        description: RTCSessionDescriptionInit,
      ) => Promise<void>;
      RTCPeerConnection.prototype.setRemoteDescription = function (
        this: RTCPeerConnection,
        description: RTCSessionDescriptionInit,
      ) {
        w.__remoteDescriptions.push({ connection: this, sdp: description?.sdp ?? "" });
        return original.call(this, description);
      };
    },
  });
  const log: string[] = [];
  page.on("console", (message) => log.push(message.text()));
  return { page, log };
}

/** A browser's offer of one video track (a canvas), ICE candidates and all, written by a blank page. */
async function browserOffer(): Promise<string> {
  const page = await suite.browser().newPage();
  const sdp = await page.evaluate(async () => {
    const canvas = document.createElement("canvas");
    canvas.getContext("2d")!.fillRect(0, 0, 10, 10);
    const stream = canvas.captureStream(5);
    const connection = new RTCPeerConnection({ iceServers: [] });
    connection.addTrack(stream.getVideoTracks()[0], stream);
    await connection.setLocalDescription(await connection.createOffer());
    return connection.localDescription!.sdp;
  });
  await page.close();
  return sdp;
}

describe("a stranger of the club gets nothing", () => {
  let dana: { page: Page; log: string[] };
  let efim: { page: Page; log: string[] };
  let stranger: Bot;
  let room = "";
  /** What reached the stranger's realtime channel, in order. */
  const received: Array<{ event: string; payload: Record<string, unknown> }> = [];
  const got = (event: string) => received.filter((message) => message.event === event).map((m) => m.payload);

  afterAll(async () => {
    stranger?.close();
    await Promise.all([dana, efim].map((player) => player?.page.context().close()));
  });

  test("announced on the channel but not in the LiveKit room, he asks for the share and gets no offer", async () => {
    [dana, efim] = await Promise.all([signInRecording("Дана"), signInRecording("Ефим")]);
    const code = await privateRoom(dana.page);
    room = "vede-custom-" + code.toLowerCase();
    await joinByCode(efim.page, code);
    await eventually(() => tileNames(dana.page)).toEqual(["Дана (ты)", "Ефим"]);

    // A token for the room is all it takes to be counted in it on the channel.
    stranger = await signInBot(CLUB_URL, "Чужак");
    await stranger.goOnline();
    const channel = stranger.realtime();
    channel.onAny((event: string, payload: Record<string, unknown>) => received.push({ event, payload }));
    await stranger.grant(room);
    channel.emit("voice-room-joined", { roomName: room, participantCount: 3 });

    await shareButton(dana.page).click();
    await eventually(() => showsPicture(efim.page)).toBe(true);
    await eventually(() => dana.page.locator(".screen-share-viewers").textContent()).toBe("Зрителей: 1 из 8");
    await eventually(() => got("screen-share:started").length).toBe(1);
    const [{ sharerId }] = got("screen-share:started");
    channel.emit("screen-share:request-offer", { sharerId, roomName: room });
    // The request waits 10 s for him to be seen in the room, then lapses.
    await expect
      .poll(() => dana.log, { timeout: 30000 })
      .toContain(`[ScreenShare] No offer for viewer ${stranger.id}: not in the room`);
    expect(got("screen-share:offer")).toEqual([]);
    expect(await dana.page.locator(".screen-share-viewers").textContent()).toBe("Зрителей: 1 из 8");
  });

  test("in the LiveKit room he gets one video section; once he leaves it his connection is closed", async () => {
    await stranger.joinVoice(room);
    await eventually(() => tileNames(dana.page)).toEqual(["Дана (ты)", "Ефим", "Чужак"]);
    const [{ sharerId }] = got("screen-share:started");
    stranger.realtime().emit("screen-share:request-offer", { sharerId, roomName: room });
    await eventually(() => got("screen-share:offer").length).toBe(1);
    const { sdp } = got("screen-share:offer")[0].offer as { sdp: string };
    expect(sdp.split("\r\n").filter((line) => line.startsWith("m="))).toEqual([
      expect.stringMatching(/^m=video \d+ UDP\/TLS\/RTP\/SAVPF /),
    ]);

    stranger.leaveVoice();
    await eventually(() => dana.log).toContain(`[ScreenShare] Viewer left the room: ${stranger.id}`);
    expect(await showsPicture(efim.page)).toBe(true);
    await shareButton(dana.page).click();
    await eventually(() => efim.page.locator(".screen-share-viewer").count()).toBe(0);
  });

  test("as a sharer, his offers beyond one video section never reach Ефим's engine; a renegotiation adding audio closes the picture", async () => {
    await stranger.joinVoice(room);
    await eventually(() => tileNames(efim.page)).toEqual(["Ефим (ты)", "Дана", "Чужак"]);
    const channel = stranger.realtime();
    channel.emit("screen-share:start", { roomName: room });
    await eventually(() => shareButton(efim.page).getAttribute("title")).toBe("Чужак уже транслирует");
    // Ефим asks for the picture of the sharer he sees in the room.
    await eventually(() => got("screen-share:viewer-joined").map((joined) => joined.viewerUsername)).toContain("Ефим");
    const efimId = got("screen-share:viewer-joined").find((joined) => joined.viewerUsername === "Ефим")!.viewerId;

    const video = await browserOffer();
    const origin = video.split("\r\n").find((line) => line.startsWith("o="))!;
    const offer = (sdp: string) =>
      channel.emit("screen-share:offer", { targetUserId: efimId, roomName: room, offer: { type: "offer", sdp } });
    const audio = [
      "m=audio 9 UDP/TLS/RTP/SAVPF 111",
      "c=IN IP4 0.0.0.0",
      "a=mid:1",
      "a=sendrecv",
      "a=rtpmap:111 opus/48000/2",
      "",
    ];
    const data = [
      "m=application 9 UDP/DTLS/SCTP webrtc-datachannel",
      "c=IN IP4 0.0.0.0",
      "a=mid:1",
      "a=sctp-port:5000",
      "",
    ];
    const handed = () =>
      efim.page.evaluate(
        (line) =>
          (window as unknown as TestWindow).__remoteDescriptions
            .filter((description) => description.sdp.includes(line))
            .map((description) => description.connection.signalingState),
        origin,
      );

    offer(video + data.join("\r\n"));
    await eventually(() => efim.log).toContain("[ScreenShare] Offer refused: 2 media sections");
    // 90 KB: what the club server passes on (its limit is 100 000 characters), far beyond any real offer.
    let large = video;
    while (large.length < 90 * 1024) large += `a=x-padding:${large.length}\r\n`;
    offer(large);
    await eventually(() => efim.log).toContain(`[ScreenShare] Offer refused: ${large.length} characters`);
    expect(await handed()).toEqual([]);
    expect(got("screen-share:answer")).toEqual([]);

    // One video section is what a share is: that one is answered, and Ефим shows the sharer's panel.
    offer(video);
    await eventually(() => got("screen-share:answer").length).toBe(1);
    expect(await handed()).toEqual(["stable"]);
    await eventually(() => viewerTitle(efim.page)).toEqual(["Чужак транслирует экран"]);

    offer(video + audio.join("\r\n"));
    await eventually(() => handed()).toEqual(["closed"]);
    await eventually(() => efim.page.locator(".screen-share-viewer").count()).toBe(0);
    expect(efim.log.filter((line) => line === "[ScreenShare] Offer refused: 2 media sections")).toHaveLength(2);
    expect(got("screen-share:answer")).toHaveLength(1);
  });
});
