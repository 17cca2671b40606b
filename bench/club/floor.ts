// The engine's floor for a room: the smallest listener of a LiveKit room, in the same web engine as the
// program (its reference program, bench/host), playing every subscribed audio track through an element of
// its own as the LiveKit client's documentation shows, with nothing of the client's or the host's. What the
// program costs above it, per player, is the program's own.
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startStaticServer } from "../../client/e2e/servers";

/** The floor's page (with the LiveKit client's browser bundle), served on `host`: answers its URL. */
export async function startFloorSite(host: string): Promise<{ url: string; stop(): Promise<void> }> {
  const dir = mkdtempSync(join(tmpdir(), "veriv-floor-"));
  // The package's CommonJS entry is its browser bundle (UMD), which defines the global LivekitClient.
  const bundle = createRequire(join(__dirname, "../../client/package.json")).resolve("livekit-client");
  copyFileSync(bundle, join(dir, "livekit-client.js"));
  // The static server answers "/" with index.html.
  writeFileSync(
    join(dir, "index.html"),
    '<!doctype html><html><head><meta charset="utf-8"><title>floor</title>' +
      '<script src="livekit-client.js"></script></head><body></body></html>\n',
  );
  const site = await startStaticServer(host, dir);
  return {
    url: site.url,
    async stop() {
      await site.stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/** Joins the room on the floor's page, listening only; answers once connected and playing. */
export const floorJoin = (url: string, token: string) => `(async () => {
  const { Room, RoomEvent, Track } = LivekitClient;
  const room = new Room();
  window.__room = room;
  room.on(RoomEvent.TrackSubscribed, (track, publication, participant) => {
    if (track.kind !== Track.Kind.Audio) return;
    const element = track.attach();
    element.id = "audio-" + participant.identity;
    document.body.appendChild(element);
  });
  room.on(RoomEvent.TrackUnsubscribed, (track) => track.detach().forEach((element) => element.remove()));
  await room.connect(${JSON.stringify(url)}, ${JSON.stringify(token)});
  await room.startAudio();
  return true;
})()`;

/** How many are in the floor's room, itself included, as a page expression. */
export const FLOOR_COUNT = `(window.__room ? window.__room.remoteParticipants.size + 1 : 0)`;

/** The identity behind each name in the floor's room, as a page expression. */
export const FLOOR_IDENTITIES = `Object.fromEntries([...window.__room.remoteParticipants.values()].map((participant) =>
  [participant.name, participant.identity]))`;
