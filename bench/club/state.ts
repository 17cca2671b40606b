// The club-state part: a club's worth of members, rooms and posts on the program's page, then bursts of
// realtime events, timed by the page's long tasks until it settles.
import { startVoiceClubServer } from "../../client/e2e/voiceServers";
import { Display, Host, Profile, sleep } from "../../tests/host-e2e/lib/host.mjs";
import { api, signInBot, type Bot } from "./bots";
import { launchProgram } from "./listeners";
import { BURST, BURSTS, CLUB, CLUB_NAME, LISTENER, MEMBERS, POSTS, ROOMS, SLOW, type Engine } from "./settings";

export interface StateFigures {
  /** Realtime-channel frames the page received during the burst. */
  frames: number[];
  longestTask: number[];
  settled: number[];
  tasks: number[];
}

/** The longest task and the time until the page settles, for one burst of `BURST` events. */
async function burst(host: Host, bots: Bot[], round: number, figures: StateFigures, received: { frames: number }) {
  // Long tasks from the engine's own observer where it has one; else the gaps of a 5 ms timer loop (an event
  // loop that cannot run its timer for longer than 50 ms was busy that long).
  const method: string = await host.evaluate(`(() => {
    window.__longTasks = [];
    window.__longTaskObserver?.disconnect();
    clearTimeout(window.__lagTimer);
    if (PerformanceObserver.supportedEntryTypes?.includes("longtask")) {
      window.__longTaskObserver = new PerformanceObserver((list) => {
        for (const entry of list.getEntries())
          window.__longTasks.push({ start: performance.timeOrigin + entry.startTime, duration: entry.duration });
      });
      window.__longTaskObserver.observe({ entryTypes: ["longtask"] });
      return "long-task observer";
    }
    let last = performance.now();
    const tick = () => {
      const now = performance.now();
      if (now - last > 55) window.__longTasks.push({ start: performance.timeOrigin + last, duration: now - last - 5 });
      last = now;
      window.__lagTimer = setTimeout(tick, 5);
    };
    window.__lagTimer = setTimeout(tick, 5);
    return "timer gaps";
  })()`);
  if (round === 0) console.error(`long tasks measured by: ${method}`);
  // A task the page itself makes long: proof that the observer sees long tasks in this engine.
  // (A task of the page's own: the debugger's evaluation is no task the observer counts.)
  await host.evaluate(
    `void setTimeout(() => { const end = performance.now() + 80; while (performance.now() < end); })`,
  );
  const roomBots = bots.slice(0, ROOMS);
  const statuses = ["idle", "dnd", "online"];
  const framesBefore = received.frames;
  await sleep(200);
  const startedAt = Date.now();
  const sent: Promise<unknown>[] = [];
  for (let i = 0; i < BURST; i++) {
    if (i % 2 === 0) {
      const bot = bots[(i / 2) % bots.length];
      sent.push(api("/users/status", { status: statuses[(i + round) % statuses.length] }, bot.token));
    } else {
      // Each room's count moves on every time its turn comes.
      const turn = (i - 1) / 2;
      const bot = roomBots[turn % roomBots.length];
      const participantCount = 1 + ((Math.floor(turn / roomBots.length) + round) % 5);
      bot.socket!.emit("voice-room-joined", { roomName: `vede-room-${bot.id}`, participantCount });
    }
  }
  await Promise.all(sent);
  const lastSentAt = Date.now();
  // Settled: no long task for 1 s after the last event went out.
  let tasks: { start: number; duration: number }[] = [];
  for (;;) {
    await sleep(250);
    tasks = await host.evaluate(`window.__longTasks`);
    const lastEnd = Math.max(lastSentAt, ...tasks.map((t) => t.start + t.duration));
    if (Date.now() - lastEnd > 1000) break;
  }
  const calibration = tasks.filter((t) => t.start < startedAt);
  tasks = tasks.filter((t) => t.start >= startedAt);
  if (calibration.length === 0) throw new Error("the page's long-task observer saw no long task at all");
  const lastEnd = Math.max(lastSentAt, ...tasks.map((t) => t.start + t.duration));
  figures.frames.push(received.frames - framesBefore);
  figures.longestTask.push(Math.max(0, ...tasks.map((t) => t.duration)));
  figures.settled.push(lastEnd - startedAt);
  figures.tasks.push(tasks.length);
  console.error(
    `burst ${round + 1}: ${tasks.length} long tasks, longest ${Math.max(0, ...tasks.map((t) => t.duration)).toFixed(0)} ms, ` +
      `settled ${lastEnd - startedAt} ms (events sent in ${lastSentAt - startedAt} ms)`,
  );
}

export async function stateRun(display: Display, engine: Engine, figures: StateFigures) {
  // No media server: the members' reports of their rooms stand (with one, its listing would count the bots,
  // which are in no room of it, and no count would move).
  const club = await startVoiceClubServer(CLUB, CLUB_NAME, [], "ours");
  const profile = await Profile.create();
  let host: Host | undefined;
  const bots: Bot[] = [];
  try {
    host = await launchProgram(display, profile, engine);
    await host.signInByNickname(LISTENER);
    await host.waitUntil(`document.querySelector(".room-connect-btn")?.disabled === false`, SLOW);
    await display.focus(await host.mainWindow());
    // Counts what reaches the page over its realtime channel.
    const received = { frames: 0 };
    const cdp = await host.main();
    await cdp.Network.enable();
    cdp.on("Network.webSocketFrameReceived", () => (received.frames += 1));
    for (let i = 1; i < MEMBERS; i++) bots.push(await signInBot(`Игрок ${i}`, true));
    // Posts: the members online write one each, the rest come from players signed in but not online.
    for (let i = 0; i < POSTS; i++) {
      const author = i < bots.length ? bots[i] : await signInBot(`Автор ${i}`, false);
      await api("/lfg", { game: "CS2", map: "Mirage", team_size: 5, description: `Пост ${i + 1}` }, author.token);
    }
    // Rooms with people: each of the first ROOMS members is in his own room.
    for (const bot of bots.slice(0, ROOMS)) {
      await api("/livekit/token", { room: `vede-room-${bot.id}` }, bot.token);
      bot.socket!.emit("voice-room-joined", { roomName: `vede-room-${bot.id}`, participantCount: 1 });
    }
    // The section's title counts them (a long list need not draw every member).
    await host.waitUntil(
      `document.querySelector(".members-section .sidebar-section-title")?.textContent.includes("(${MEMBERS - 1})")`,
      SLOW,
    );
    await sleep(3000);
    for (let round = 0; round < BURSTS; round++) {
      await burst(host, bots, round, figures, received);
      await sleep(1000);
    }
  } finally {
    for (const bot of bots) bot.socket?.close();
    await host?.stop();
    await profile.remove();
    await club.stop();
  }
}
