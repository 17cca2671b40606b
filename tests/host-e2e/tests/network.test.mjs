// The documents' secure context: requests to the club server on loopback and on a LAN name, WebSocket,
// microphone capture. (The window never shows another document: lockdown.test.mjs.)
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { createHash } from "node:crypto";
import { connect } from "node:net";
import { Display, Host, Profile, waitFor } from "../lib/host.mjs";

let display;
let profile;
let host;
let server;
let port;
const sockets = new Set();

// A plain HTTP server on 127.0.0.1 that allows any origin, as the club server does, and accepts a WebSocket.
// It is also the web engine's proxy, so "club.lan" (a LAN name, not a trustworthy origin like loopback) reaches
// it without any name lookup.
function startServer() {
  server = createServer((request, response) => {
    response.setHeader("Access-Control-Allow-Origin", "*");
    response.setHeader("Content-Type", "application/json");
    response.end(JSON.stringify({ origin: request.headers.origin ?? null }));
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  server.on("upgrade", (request, socket) => {
    const accept = createHash("sha1").update(`${request.headers["sec-websocket-key"]}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`).digest("base64");
    socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
    // One unmasked text frame, then leave the socket open.
    socket.write(Buffer.concat([Buffer.from([0x81, 5]), Buffer.from("hello")]));
  });
  server.on("connect", (request, client) => {
    const tunnel = connect(server.address().port, "127.0.0.1", () => {
      sockets.add(tunnel);
      client.write("HTTP/1.1 200 Connection Established\r\n\r\n");
      tunnel.pipe(client);
      client.pipe(tunnel);
    });
    tunnel.on("error", () => client.destroy());
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server.address().port)));
}

before(async () => {
  port = await startServer();
  display = await Display.start({ tray: false });
  profile = await Profile.create();
  host = await Host.launch(display, profile, { chromiumFlags: [`--proxy-server=http://127.0.0.1:${port}`] });
  await waitFor("the bridge", () => host.evaluate("typeof window.__VERIV__ === 'object'"));
});

after(async () => {
  await host?.stop();
  await display?.stop();
  await profile?.remove();
  // Tunnels and the WebSocket stay open otherwise and keep the test process alive.
  for (const socket of sockets) socket.destroy();
  server?.close();
});

test("the document is a secure context of its own origin", async () => {
  assert.deepEqual(await host.evaluate("({ secure: window.isSecureContext, origin: location.origin })"), {
    secure: true,
    origin: "veriv://app",
  });
});

test("fetch reaches a loopback server and a LAN name with the document's origin", async () => {
  for (const base of [`http://127.0.0.1:${port}`, `http://club.lan:${port}`]) {
    const answer = await host.evaluate(`fetch(${JSON.stringify(`${base}/api/info`)}).then((r) => r.json())`);
    assert.deepEqual(answer, { origin: "veriv://app" }, base);
  }
});

test("a WebSocket to the LAN name opens and receives", async () => {
  const message = await host.evaluate(`new Promise((resolve, reject) => {
    const socket = new WebSocket("ws://club.lan:${port}/socket.io/");
    socket.onmessage = (event) => { resolve(event.data); socket.close(); };
    socket.onerror = () => reject(new Error("websocket failed"));
  })`);
  assert.equal(message, "hello");
});

test("the microphone is granted to the application's documents", async () => {
  const tracks = await host.evaluate(`navigator.mediaDevices.getUserMedia({ audio: true })
    .then((stream) => { const kinds = stream.getTracks().map((t) => t.kind); stream.getTracks().forEach((t) => t.stop()); return kinds; })`);
  assert.deepEqual(tracks, ["audio"]);
});
