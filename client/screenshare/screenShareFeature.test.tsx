import { describe, expect, test, vi } from "vitest";
import { act } from "preact/test-utils";
import { RoomEvent } from "livekit-client";
import type { Socket } from "socket.io-client";
import { quietFakeTimersEachTest } from "../foundation/testing";
import { click as press, fakeRoomsFeature, flush, mountApp, text, texts } from "../shell/testing";
import { createScreenShareFeature, type ScreenShareFeature } from "./screenShareFeature";
import { FakeLocalParticipant, FakeRoom } from "../voice/testing/fakes";
import { FakePeerConnection, FakeSocket, FakeStream, sessionDescription } from "./testing";

const ROOM = "vede-room-7";
const BOB = { sharerId: 8, sharerUsername: "Боб" };
const OFFER = sessionDescription("offer");

/** The player (guest 7) in his own room with Боб (guest 8): LiveKit identities are the guests' ids. */
async function inOwnRoom() {
  const room = new FakeRoom();
  room.localParticipant = new FakeLocalParticipant("7", "Аня");
  room.addRemote("8", "Боб");
  const sockets: FakeSocket[] = [];
  const connections: FakePeerConnection[] = [];
  const getDisplayMedia = vi.fn(async () => new FakeStream() as unknown as MediaStream);
  const win = new EventTarget() as unknown as Window;
  const { app, root } = mountApp({
    route: (url) => (url.endsWith("/livekit/token") ? { body: { token: "lk-token" } } : undefined),
    win,
    connect: () => {
      const socket = new FakeSocket();
      sockets.push(socket);
      return socket as unknown as Socket;
    },
    features: [
      fakeRoomsFeature(() => room),
      createScreenShareFeature({
        iceServers: [],
        getDisplayMedia,
        createPeerConnection: (configuration) => {
          const connection = new FakePeerConnection(configuration);
          connections.push(connection);
          return connection as unknown as RTCPeerConnection;
        },
        win,
        log: () => undefined,
      }),
    ],
  });
  await flush();
  await click(root.querySelector(".room-connect-btn"));
  await flush();
  const feature = app.features[1] as ScreenShareFeature;
  const socket = sockets[0];
  return { app, root, socket, connections, getDisplayMedia, feature, win, room };
}

/** A click and what it sets off. */
const click = async (element: Element | null) => {
  await press(element);
  await flush();
};
const shareButton = (root: Element) => root.querySelector<HTMLButtonElement>(".voice-btn.screen")!;
const fire = (socket: FakeSocket, event: string, payload: unknown) => act(() => socket.fire(event, payload));

/** Bob announces his share in the active room, offers it, and his picture arrives. */
async function bobShares(socket: FakeSocket, connections: FakePeerConnection[]) {
  await fire(socket, "screen-share:started", { ...BOB, roomName: ROOM });
  await fire(socket, "screen-share:offer", { fromUserId: 8, fromUsername: "Боб", offer: OFFER });
  await flush();
  const stream = new MediaStream();
  await act(() => connections[connections.length - 1].receiveTrack(stream));
  return stream;
}

quietFakeTimersEachTest();

describe("the share button in the voice bar", () => {
  test("sits between the sound and leave buttons and starts, then stops, a share of the active room", async () => {
    const { root, socket, getDisplayMedia, app } = await inOwnRoom();
    expect(texts(root, ".voice-controls button")).toEqual([
      " Микрофон вкл.",
      " Звук вкл.",
      " Показать экран",
      " Выйти из комнаты",
    ]);
    expect(shareButton(root).className).toBe("voice-btn screen");
    expect(shareButton(root).title).toBe("");

    await click(shareButton(root));
    expect(getDisplayMedia).toHaveBeenCalledTimes(1);
    expect(socket.sent("screen-share:start")).toEqual([{ roomName: ROOM }]);
    expect(shareButton(root).className).toBe("voice-btn screen active");
    expect(shareButton(root).textContent).toBe(" Остановить");

    await click(shareButton(root));
    expect(socket.sent("screen-share:stop")).toEqual([{ roomName: ROOM }]);
    expect(shareButton(root).textContent).toBe(" Показать экран");
    app.dispose();
  });

  test("while another player shares: a hint, and a press warns for 5 s without a capture prompt", async () => {
    const { root, socket, getDisplayMedia, app } = await inOwnRoom();
    await fire(socket, "screen-share:started", { ...BOB, roomName: ROOM });
    expect(shareButton(root).className).toBe("voice-btn screen disabled-hint");
    expect(shareButton(root).title).toBe("Боб уже транслирует");

    await click(shareButton(root));
    expect(getDisplayMedia).not.toHaveBeenCalled();
    expect(text(root, ".toast")).toBe("Боб уже транслирует экран");
    expect(root.querySelector(".toast")!.className).toContain("info");
    expect(text(root, ".voice-controls .screen-share-warning")).toBe("Боб уже транслирует экран");
    await act(() => void vi.advanceTimersByTime(4999));
    expect(root.querySelector(".screen-share-warning")).not.toBeNull();
    await act(() => void vi.advanceTimersByTime(1));
    expect(root.querySelector(".screen-share-warning")).toBeNull();
    app.dispose();
  });

  test("a declined capture prompt says nothing", async () => {
    const { root, getDisplayMedia, app } = await inOwnRoom();
    getDisplayMedia.mockRejectedValueOnce(new DOMException("denied", "NotAllowedError"));
    await act(() => void vi.advanceTimersByTime(5000));
    expect(root.querySelector(".toast")).toBeNull();
    await click(shareButton(root));
    expect(root.querySelector(".toast")).toBeNull();
    expect(root.querySelector(".screen-share-warning")).toBeNull();
    expect(shareButton(root).textContent).toBe(" Показать экран");
    app.dispose();
  });
});

describe("sharing with the room", () => {
  test("only people of the LiveKit room get the picture; one who leaves loses it; the count sits beside", async () => {
    const { root, socket, connections, room, app } = await inOwnRoom();
    await click(shareButton(root));
    expect(text(root, ".voice-controls .screen-share-viewers")).toBe("Зрителей: 0 из 8");
    await fire(socket, "screen-share:viewer-joined", { viewerId: 9, viewerUsername: "Чужой" });
    await fire(socket, "screen-share:viewer-joined", { viewerId: 8, viewerUsername: "Боб" });
    await flush();
    expect(socket.sent("screen-share:offer").map((offer) => offer.targetUserId)).toEqual([8]);
    await act(() => connections[0].setConnectionState("connected"));
    expect(text(root, ".voice-controls .screen-share-viewers")).toBe("Зрителей: 1 из 8");

    const bob = room.remoteParticipants.get("8");
    room.remoteParticipants.delete("8");
    await act(() => room.emit(RoomEvent.ParticipantDisconnected, bob));
    expect(connections[0].closed).toBe(true);
    expect(text(root, ".voice-controls .screen-share-viewers")).toBe("Зрителей: 0 из 8");

    // The stranger who asked first is let in once he is in the room.
    await act(() => room.emit(RoomEvent.ParticipantConnected, room.addRemote("9", "Чужой")));
    await flush();
    expect(socket.sent("screen-share:offer").map((offer) => offer.targetUserId)).toEqual([8, 9]);
    await click(shareButton(root));
    expect(root.querySelector(".screen-share-viewers")).toBeNull();
    app.dispose();
  });
});

describe("the viewer above the voice room", () => {
  test("shows the sharer's picture first in the panel and goes with the sharer's stop", async () => {
    const { root, socket, connections, app } = await inOwnRoom();
    expect(root.querySelector(".screen-share-viewer")).toBeNull();
    await fire(socket, "screen-share:started", { ...BOB, roomName: ROOM });
    expect(root.querySelector(".screen-share-viewer")).toBeNull();
    const stream = await bobShares(socket, connections);
    const viewer = root.querySelector(".screen-share-viewer")!;
    expect(viewer.nextElementSibling?.className).toBe("voice-room");
    expect(text(root, ".screen-share-title")).toBe("Боб транслирует экран");
    const video = viewer.querySelector<HTMLVideoElement>("video.screen-share-video")!;
    expect(video.srcObject).toBe(stream);
    expect([video.autoplay, video.hasAttribute("playsinline")]).toEqual([true, true]);

    await fire(socket, "screen-share:stopped", { sharerId: 8, roomName: ROOM });
    expect(root.querySelector(".screen-share-viewer")).toBeNull();
    app.dispose();
  });

  test("hides into a slim bar and comes back; a new stream starts expanded", async () => {
    const { root, socket, connections, app } = await inOwnRoom();
    await bobShares(socket, connections);
    const hide = root.querySelector<HTMLButtonElement>(".screen-share-hide")!;
    expect(hide.title).toBe("Скрыть трансляцию");
    await click(hide);
    expect(root.querySelector<HTMLElement>(".screen-share-viewer")!.style.display).toBe("none");
    expect(text(root, ".screen-share-collapsed span")).toBe("Боб транслирует экран");
    expect(text(root, ".screen-share-show")).toBe(" Показать");
    await click(root.querySelector(".screen-share-show"));
    expect(root.querySelector(".screen-share-collapsed")).toBeNull();
    expect(root.querySelector<HTMLElement>(".screen-share-viewer")!.style.display).toBe("");

    await click(root.querySelector(".screen-share-hide"));
    await fire(socket, "screen-share:stopped", { sharerId: 8, roomName: ROOM });
    await bobShares(socket, connections);
    expect(root.querySelector(".screen-share-collapsed")).toBeNull();
    app.dispose();
  });

  test("full screen puts the panel into full screen and the button's hint follows", async () => {
    const { root, socket, connections, app } = await inOwnRoom();
    await bobShares(socket, connections);
    let fullscreenElement: Element | null = null;
    Object.defineProperty(document, "fullscreenElement", { configurable: true, get: () => fullscreenElement });
    const enter = vi.fn(async function (this: Element) {
      fullscreenElement = this; // eslint-disable-line @typescript-eslint/no-this-alias -- the element asked to go full screen
      document.dispatchEvent(new Event("fullscreenchange"));
    });
    const exit = vi.fn(async () => {
      fullscreenElement = null;
      document.dispatchEvent(new Event("fullscreenchange"));
    });
    const originals = { enter: HTMLElement.prototype.requestFullscreen, exit: document.exitFullscreen };
    HTMLElement.prototype.requestFullscreen = enter;
    document.exitFullscreen = exit;
    const button = () => root.querySelector<HTMLButtonElement>(".screen-share-fullscreen")!;
    expect(button().title).toBe("Полноэкранный режим");
    await click(button());
    expect(enter.mock.contexts[0]).toBe(root.querySelector(".screen-share-viewer"));
    expect(button().title).toBe("Выйти из полноэкранного режима");
    expect(root.querySelector(".screen-share-viewer")!.className).toBe("screen-share-viewer fullscreen");
    // Hiding leaves full screen first.
    await click(root.querySelector(".screen-share-hide"));
    expect(exit).toHaveBeenCalledTimes(1);
    expect(root.querySelector(".screen-share-collapsed")).not.toBeNull();
    delete (document as { fullscreenElement?: unknown }).fullscreenElement;
    HTMLElement.prototype.requestFullscreen = originals.enter;
    document.exitFullscreen = originals.exit;
    app.dispose();
  });
});

describe("following the application", () => {
  test("leaving the room closes the picture; the own room left means no room to share in", async () => {
    const { root, socket, connections, feature, app } = await inOwnRoom();
    await bobShares(socket, connections);
    await click(root.querySelector(".voice-btn.disconnect"));
    expect(connections[0].closed).toBe(true);
    expect(feature.screenShare.state.remoteStream).toBeNull();
    expect(await feature.screenShare.startScreenShare()).toEqual({ success: false, error: "no_room" });
    app.dispose();
  });

  test("leaving the room shared in ends the share: the capture stops and the end is announced", async () => {
    const { root, socket, feature, getDisplayMedia, app } = await inOwnRoom();
    await click(shareButton(root));
    const [track] = ((await getDisplayMedia.mock.results[0].value) as FakeStream).tracks;
    await click(root.querySelector(".voice-btn.disconnect"));
    expect(feature.screenShare.state).toMatchObject({ isSharing: false, sharingRoom: null });
    expect(track.stopped).toBe(true);
    expect(socket.sent("screen-share:stop")).toEqual([{ roomName: ROOM }]);
    app.dispose();
  });

  test("the channel coming back reports the room first, then announces the share again", async () => {
    const { root, socket, feature, app } = await inOwnRoom();
    await act(() => socket.fire("connect"));
    await click(shareButton(root));
    socket.connected = false;
    await act(() => socket.fire("disconnect", "transport close"));
    expect(feature.screenShare.state.isSharing).toBe(true);
    socket.connected = true;
    socket.emitted.length = 0;
    await act(() => socket.fire("connect"));
    expect(socket.emitted.map(([event]) => event).filter((event) => event !== "heartbeat")).toEqual([
      "voice-room-joined",
      "screen-share:start",
    ]);
    expect(socket.sent("voice-room-joined")).toEqual([{ roomName: ROOM, participantCount: 2 }]);
    app.dispose();
  });

  test("a press while the channel is down asks for no capture and says why", async () => {
    const { root, socket, getDisplayMedia, app } = await inOwnRoom();
    socket.connected = false;
    await click(shareButton(root));
    expect(getDisplayMedia).not.toHaveBeenCalled();
    expect(text(root, ".toast")).toBe("Нет связи с сервером — трансляция не началась");
    expect(shareButton(root).textContent).toBe(" Показать экран");
    app.dispose();
  });

  test("closing the page announces the running share before the channel closes", async () => {
    const { root, socket, win, app } = await inOwnRoom();
    await click(shareButton(root));
    win.dispatchEvent(new Event("pagehide"));
    expect(socket.emitted.map(([event]) => event).slice(-1)).toEqual(["screen-share:stop"]);
    expect(socket.connected).toBe(false);
    app.dispose();
  });

  test("signing out ends the share", async () => {
    const { root, socket, feature, app } = await inOwnRoom();
    await click(shareButton(root));
    await act(() => app.signOut());
    await flush();
    expect(feature.screenShare.state).toMatchObject({ isSharing: false, sharingRoom: null });
    socket.fire("screen-share:started", { ...BOB, roomName: ROOM });
    expect(feature.screenShare.state.sharerInfo).toBeNull();
    app.dispose();
  });
});
