import type { Server as HttpServer } from "node:http";
import { Server, type Socket } from "socket.io";
import type { Club } from "./club.ts";
import type { Guest } from "./guests.ts";
import { ScreenShares } from "./screenShares.ts";
import * as check from "./validate.ts";

interface SocketData {
  guestId: number;
  /** The voice room this connection reported being in. */
  voiceRoom: string | null;
}

type ClubSocket = Socket<
  Record<string, (payload?: unknown, ack?: unknown) => void>,
  Record<string, (payload: unknown) => void>,
  Record<string, never>,
  SocketData
>;

const MAX_SDP_LENGTH = 100_000;
const MAX_CANDIDATE_LENGTH = 2_000;

const record = (payload: unknown): Record<string, unknown> =>
  typeof payload === "object" && payload !== null && !Array.isArray(payload)
    ? (payload as Record<string, unknown>)
    : {};

const guestIdOf = (value: unknown): number | undefined => {
  const id = typeof value === "string" && /^\d{1,10}$/.test(value) ? Number(value) : value;
  return typeof id === "number" && Number.isInteger(id) && id > 0 ? id : undefined;
};

const count = (value: unknown): number | undefined =>
  typeof value === "number" && Number.isInteger(value) && value >= 0 && value <= 10_000 ? value : undefined;

/** Session descriptions pass on as {type, sdp} only. */
function description(value: unknown): { type: string; sdp: string } | undefined {
  const { type, sdp } = record(value);
  if (!["offer", "answer"].includes(type as string) || typeof sdp !== "string" || sdp.length > MAX_SDP_LENGTH)
    return undefined;
  return { type: type as string, sdp };
}

/** ICE candidates pass on with their standard fields only. */
function candidate(value: unknown) {
  const { candidate, sdpMid, sdpMLineIndex, usernameFragment } = record(value);
  if (typeof candidate !== "string" || candidate.length > MAX_CANDIDATE_LENGTH) return undefined;
  const text = (v: unknown) => (typeof v === "string" && v.length <= 256 ? v : null);
  const index = typeof sdpMLineIndex === "number" && Number.isInteger(sdpMLineIndex) ? sdpMLineIndex : null;
  return { candidate, sdpMid: text(sdpMid), sdpMLineIndex: index, usernameFragment: text(usernameFragment) };
}

/** The realtime channel: presence, voice-room occupancy and the screen-share relay. */
export function attachRealtime(httpServer: HttpServer, club: Club): Server {
  const io = new Server(httpServer, { path: "/socket.io", serveClient: false, cors: { origin: "*" } });
  const shares = new ScreenShares();
  const voice = (room: string) => `voice:${room}`;
  const guestRoom = (id: number) => `guest:${id}`;
  const clubRoom = (id: number) => `club:${id}`;

  club.connect({
    toEveryone: (event, payload) => io.emit(event, payload),
    toClub: (clubId, event, payload, exceptGuestId) =>
      (exceptGuestId === undefined
        ? io.to(clubRoom(clubId))
        : io.to(clubRoom(clubId)).except(guestRoom(exceptGuestId))
      ).emit(event, payload),
    toGuest: (guestId, event, payload) => io.to(guestRoom(guestId)).emit(event, payload),
    outsideRoom: (roomName, event, payload) => io.except(voice(roomName)).emit(event, payload),
    evict: (guestId, roomName) => {
      for (const socket of io.sockets.sockets.values() as Iterable<ClubSocket>) {
        if (socket.data.guestId !== guestId || socket.data.voiceRoom !== roomName) continue;
        socket.leave(voice(roomName));
        socket.data.voiceRoom = null;
      }
    },
  });

  io.use((socket, next) => {
    const token: unknown = socket.handshake.auth?.token;
    const guest = typeof token === "string" ? club.guests.authenticate(token) : undefined;
    if (!guest) return next(new Error("unauthorized"));
    socket.data.guestId = guest.id;
    socket.data.voiceRoom = null;
    next();
  });

  io.on("connection", (socket: ClubSocket) => {
    const guest = club.guests.get(socket.data.guestId) as Guest;
    const identity = String(guest.id);
    socket.join([guestRoom(guest.id), clubRoom(club.vede().id)]);
    club.connected(guest);
    socket.emit("vede-members-snapshot", club.snapshot(guest));
    socket.emit("online-count-update", { count: club.onlineCount() });
    socket.emit("vede-online-count-update", { count: club.onlineCount() });

    const leaveVoiceRoom = (remaining: number | undefined) => {
      const room = socket.data.voiceRoom;
      if (room === null) return;
      socket.leave(voice(room));
      socket.data.voiceRoom = null;
      if (remaining === undefined) void club.droppedFromVoiceRoom(room, identity);
      else void club.leftVoiceRoom(room, identity, remaining);
    };

    socket.on("heartbeat", (_payload?: unknown, ack?: unknown) => {
      club.heartbeat(guest);
      if (typeof ack === "function") ack();
    });

    socket.on("voice-room-joined", (payload) => {
      const { roomName, participantCount } = record(payload);
      const room = check.roomName(roomName);
      const reported = count(participantCount);
      if (!room.ok || reported === undefined || !club.rooms.hasGrant(room.value, identity)) return;
      const arriving = socket.data.voiceRoom !== room.value;
      if (arriving) leaveVoiceRoom(undefined);
      socket.join(voice(room.value));
      socket.data.voiceRoom = room.value;
      void club.joinedVoiceRoom(room.value, identity, reported);
      // Someone arriving while a share runs learns of it as if it had just started.
      const share = shares.inRoom(room.value);
      if (arriving && share && share.sharerId !== guest.id) {
        socket.emit("screen-share:started", {
          sharerId: share.sharerId,
          sharerUsername: share.sharerUsername,
          roomName: room.value,
        });
      }
    });

    socket.on("voice-room-left", (payload) => {
      const { roomName, participantCount } = record(payload);
      const remaining = count(participantCount);
      if (roomName !== socket.data.voiceRoom || remaining === undefined) return;
      leaveVoiceRoom(remaining);
    });

    socket.on("screen-share:start", (payload) => {
      const room = check.roomName(record(payload).roomName);
      if (!room.ok) return;
      if (!club.rooms.isPresent(room.value, identity)) {
        socket.emit("screen-share:rejected", {
          roomName: room.value,
          reason: "not_in_room",
          existingSharerUsername: null,
        });
        return;
      }
      const result = shares.start(room.value, guest.id, guest.nickname, socket.id);
      if ("rejectedBy" in result) {
        socket.emit("screen-share:rejected", {
          roomName: room.value,
          reason: "already_sharing",
          existingSharerUsername: result.rejectedBy.sharerUsername,
        });
        return;
      }
      socket
        .to(voice(room.value))
        .emit("screen-share:started", { sharerId: guest.id, sharerUsername: guest.nickname, roomName: room.value });
    });

    socket.on("screen-share:stop", (payload) => {
      const room = check.roomName(record(payload).roomName);
      const ended = room.ok ? shares.stop(room.value, guest.id) : undefined;
      if (ended)
        socket.to(voice(ended.roomName)).emit("screen-share:stopped", { sharerId: guest.id, roomName: ended.roomName });
    });

    socket.on("screen-share:request-offer", (payload) => {
      const { sharerId, roomName } = record(payload);
      const room = check.roomName(roomName);
      const sharer = guestIdOf(sharerId);
      if (!room.ok || sharer === undefined || !club.rooms.isPresent(room.value, identity)) return;
      const share = shares.requestOffer(room.value, sharer, guest.id);
      if (share)
        io.to(share.socketId).emit("screen-share:viewer-joined", {
          viewerId: guest.id,
          viewerUsername: guest.nickname,
        });
    });

    socket.on("screen-share:offer", (payload) => {
      const { targetUserId, offer } = record(payload);
      const target = guestIdOf(targetUserId);
      const sdp = description(offer);
      if (target === undefined || !sdp || !shares.mayRelay("offer", guest.id, target)) return;
      io.to(guestRoom(target)).emit("screen-share:offer", {
        fromUserId: guest.id,
        fromUsername: guest.nickname,
        offer: sdp,
      });
    });

    socket.on("screen-share:answer", (payload) => {
      const { targetUserId, answer } = record(payload);
      const target = guestIdOf(targetUserId);
      const sdp = description(answer);
      if (target === undefined || !sdp || !shares.mayRelay("answer", guest.id, target)) return;
      io.to(guestRoom(target)).emit("screen-share:answer", { fromUserId: guest.id, answer: sdp });
    });

    socket.on("screen-share:ice-candidate", (payload) => {
      const { targetUserId, candidate: raw } = record(payload);
      const target = guestIdOf(targetUserId);
      const ice = candidate(raw);
      if (target === undefined || !ice || !shares.mayRelay("ice-candidate", guest.id, target)) return;
      io.to(guestRoom(target)).emit("screen-share:ice-candidate", { fromUserId: guest.id, candidate: ice });
    });

    socket.on("disconnect", () => {
      for (const share of shares.stopAllOf(socket.id)) {
        io.to(voice(share.roomName)).emit("screen-share:stopped", {
          sharerId: share.sharerId,
          roomName: share.roomName,
        });
      }
      const room = socket.data.voiceRoom;
      if (room !== null) {
        io.except(voice(room)).emit("room-user-disconnected", { username: guest.nickname, roomName: room });
        leaveVoiceRoom(undefined);
      }
      club.disconnected(guest);
    });
  });

  return io;
}
