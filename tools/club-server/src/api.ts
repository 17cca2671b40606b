import type { Club } from "./club.ts";
import type { Guest } from "./guests.ts";
import { refuse, reply, type ApiRequest, type Reply, type Route } from "./http.ts";
import { texts } from "./texts.ts";

/** Every HTTP request of the club API. Paths under /api except the discovery probe. */
export function routes(club: Club): Route[] {
  const open = (method: Route["method"], path: RegExp, handle: Route["handle"]): Route => ({ method, path, handle });
  const signedIn = (
    method: Route["method"],
    path: RegExp,
    handle: (guest: Guest, request: ApiRequest) => Reply | Promise<Reply>,
  ): Route => ({
    method,
    path,
    handle: (request) => {
      const guest = club.guests.authenticate(request.bearer);
      return guest ? handle(guest, request) : refuse(401, texts.unauthorized);
    },
  });
  const part = "([^/]+)";

  return [
    open("GET", /^\/info$/, () => reply(200, { name: club.name })),

    open("POST", /^\/api\/auth\/login$/, ({ body }) => club.login(body)),
    signedIn("GET", /^\/api\/auth\/me$/, (guest) => reply(200, { guest: club.guestWire(guest), vede: club.vede() })),
    open("POST", /^\/api\/auth\/hardware$/, ({ body }) => club.loginByMachine(body)),
    signedIn("POST", /^\/api\/auth\/hardware\/save$/, (guest, { body }) => club.saveMachine(guest, body)),
    // Also sent as an unload beacon without any header: then there is nothing to end.
    open("POST", /^\/api\/auth\/logout$/, ({ bearer }) => {
      if (bearer) club.guests.endSession(bearer);
      return reply(200, { success: true });
    }),
    open("POST", /^\/api\/logout$/, ({ body }) => {
      if (typeof body.token !== "string" || body.token === "") return refuse(400, texts.tokenMissing);
      club.guests.endSession(body.token);
      return reply(200, { success: true });
    }),
    signedIn("POST", /^\/api\/users\/ping$/, () => reply(200, { success: true })),
    signedIn("POST", /^\/api\/users\/status$/, (guest, { body }) => club.setStatus(guest, body)),

    signedIn("GET", /^\/api\/clubs\/members$/, (guest) => reply(200, { members: club.members(guest) })),
    signedIn("GET", /^\/api\/clubs\/online$/, () => reply(200, { online: club.onlineCount() })),

    signedIn("POST", /^\/api\/livekit\/token$/, (guest, { body }) => club.voiceToken(guest, body)),
    signedIn("POST", /^\/api\/livekit\/kick$/, (guest, { body }) => club.kick(guest, body)),
    signedIn("POST", /^\/api\/livekit\/mute$/, (guest, { body }) => club.mute(guest, body)),
    signedIn("POST", /^\/api\/livekit\/clear-bans$/, (guest, { body }) => club.clearBans(guest, body)),

    signedIn("GET", /^\/api\/gamerooms\/my$/, (guest) => club.myGameRoom(guest)),
    signedIn("DELETE", new RegExp(`^/api/gamerooms/${part}$`), (guest, { params }) =>
      club.closeGameRoom(guest, params[0]),
    ),
    open("GET", new RegExp(`^/api/gamerooms/by-room/${part}/status$`), ({ params }) =>
      club.gameRoomStatusByName(params[0]),
    ),
    open("GET", new RegExp(`^/api/gamerooms/${part}/status$`), ({ params }) => club.gameRoomStatus(params[0])),
    open("GET", new RegExp(`^/api/private-room/status/${part}$`), ({ params }) => club.privateRoomStatus(params[0])),

    signedIn("GET", /^\/api\/lfg$/, (_guest, { query }) => club.listPosts(query.get("scope"))),
    signedIn("POST", /^\/api\/lfg$/, (guest, { body }) => club.createPost(guest, body)),
    signedIn("DELETE", new RegExp(`^/api/lfg/${part}$`), (guest, { params }) => club.closeOwnPost(guest, params[0])),
    signedIn("POST", new RegExp(`^/api/lfg/${part}/join$`), (guest, { params, body, address }) =>
      club.joinPost(guest, params[0], body, address),
    ),
  ];
}
