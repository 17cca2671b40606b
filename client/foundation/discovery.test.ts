import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createHttp } from "./api/http";
import { createDiscovery, scanBatches, type DiscoveryOptions } from "./discovery";
import { createEndpoint } from "./endpoint";
import { createHost } from "./host";
import { memoryStore } from "./storage";
import { fakeBridge, fakeFetch, type FakeAnswer } from "./testing";

const infoHost = (url: string) => /^http:\/\/([^:]+):3003\/info$/.exec(url)?.[1];

function setup(
  answers: Record<string, FakeAnswer>,
  extra: Partial<DiscoveryOptions> = {},
  keys: Record<string, string> = {},
) {
  const { fetch, sent } = fakeFetch((url) => answers[infoHost(url) ?? ""] ?? { fail: true });
  const store = memoryStore(keys);
  const endpoint = createEndpoint(store);
  const discovery = createDiscovery({
    endpoint,
    store,
    host: createHost(() => undefined),
    http: createHttp(fetch),
    prefixes: ["127.0.5", "127.0.6"],
    localAddress: "127.0.0.9",
    ...extra,
  });
  return { discovery, endpoint, store, sent };
}

beforeEach(() => vi.spyOn(console, "log").mockImplementation(() => {}));
afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("scan batches", () => {
  test("each prefix is cut into 1-50, 51-100, ..., 251-254", () => {
    const batches = scanBatches(["10.1.2"]);
    expect(batches.map((b) => [b[0], b[b.length - 1], b.length])).toEqual([
      ["10.1.2.1", "10.1.2.50", 50],
      ["10.1.2.51", "10.1.2.100", 50],
      ["10.1.2.101", "10.1.2.150", 50],
      ["10.1.2.151", "10.1.2.200", 50],
      ["10.1.2.201", "10.1.2.250", 50],
      ["10.1.2.251", "10.1.2.254", 4],
    ]);
  });
});

describe("probe", () => {
  test.each([
    ["a named server", { body: { name: "Клуб" } }, { success: true, vedeName: "Клуб" }],
    ["an answer without a name", { body: {} }, { success: true, vedeName: "Velmora Vede" }],
    ["an empty name", { body: { name: "" } }, { success: true, vedeName: "Velmora Vede" }],
    ["status 500", { status: 500, body: { name: "x" } }, { success: false }],
    ["a body that is not JSON", { text: "<html>" }, { success: false }],
    ["a refused connection", { fail: true }, { success: false }],
    [
      "a name longer than 64 characters is cut",
      { body: { name: "Клуб".repeat(20) } },
      { success: true, vedeName: "Клуб".repeat(16) },
    ],
    ["a non-text name", { body: { name: 42 } }, { success: true, vedeName: "Velmora Vede" }],
    ["a body over the cap is not read", { body: { name: "x".repeat(5000) } }, { success: false }],
  ])("%s", async (_, answer, expected) => {
    const { discovery, sent } = setup({ "127.0.0.3": answer });
    const result = await discovery.testServer("127.0.0.3");
    expect(result).toMatchObject(expected);
    if (result.success) {
      expect(result).toMatchObject({ serverUrl: "http://127.0.0.3:3003", livekitUrl: "ws://127.0.0.3:7880" });
      expect(result).not.toHaveProperty("ip");
    }
    expect(sent[0]).toMatchObject({ method: "GET", url: "http://127.0.0.3:3003/info", headers: {} });
  });

  test.each<[string, FakeAnswer]>([
    ["does not answer", { hang: true }],
    ["sends its head and then stalls", { stallBody: true, body: { name: "Клуб" } }],
  ])("a probe that %s is aborted after 2000 ms", async (_, answer) => {
    vi.useFakeTimers();
    const { discovery } = setup({ "127.0.0.3": answer });
    let result: unknown;
    void discovery.testServer("127.0.0.3").then((r) => (result = r));
    await vi.advanceTimersByTimeAsync(1999);
    expect(result).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(result).toEqual({ success: false });
  });
});

describe("network search", () => {
  test.each([
    ["the local address answers first, nothing else is probed", ["127.0.0.9", "127.0.5.3"], "127.0.0.9", 1],
    ["two answering hosts in one batch: the lower host wins", ["127.0.5.30", "127.0.5.7"], "127.0.5.7", 51],
    ["an earlier batch wins over a later one", ["127.0.5.60", "127.0.6.2"], "127.0.5.60", 101],
    ["a server in a later prefix is found", ["127.0.6.2"], "127.0.6.2", 1 + 254 + 50],
    ["the sixth batch of a prefix (hosts 251 to 254)", ["127.0.5.254"], "127.0.5.254", 1 + 254],
  ])("%s", async (_, answering, winner, probes) => {
    const answers = Object.fromEntries(answering.map((a) => [a, { body: { name: "Club " + a } }]));
    const { discovery, endpoint, store, sent } = setup(answers);
    const result = await discovery.searchServers();
    expect(result).toMatchObject({ success: true, vedeName: "Club " + winner });
    if (winner !== "127.0.0.9") expect(result).toMatchObject({ ip: winner });
    expect(sent).toHaveLength(probes);
    expect(sent[0].url).toBe("http://127.0.0.9:3003/info");
    expect(endpoint.getApiBase()).toBe(`http://${winner}:3003/api`);
    expect(store.getItem("livekitUrl")).toBe(`ws://${winner}:7880`);
    expect(store.getItem("vedeName")).toBe("Club " + winner);
    expect(discovery.config.get()).toMatchObject({ isConfigured: true, vedeName: "Club " + winner });
  });

  test("each batch waits for its slowest probe (aborted at 2000 ms) before the next one starts", async () => {
    vi.useFakeTimers();
    const { discovery, sent } = setup({ "127.0.5.10": { hang: true }, "127.0.5.60": { body: {} } });
    let result: unknown;
    void discovery.searchServers().then((r) => (result = r));
    await vi.advanceTimersByTimeAsync(1999);
    expect(sent).toHaveLength(1 + 50);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toHaveLength(1 + 100);
    expect(result).toMatchObject({ success: true, ip: "127.0.5.60" });
  });

  test("nothing answering gives success false and leaves the endpoint unconfigured", async () => {
    const { discovery, endpoint, sent } = setup({});
    expect(await discovery.searchServers()).toEqual({ success: false });
    expect(sent).toHaveLength(1 + 2 * 254);
    expect(endpoint.isConfigured()).toBe(false);
  });
});

describe("manual connection", () => {
  test.each([
    ["an answering address", "127.0.0.4", true],
    ["an address with a port", "127.0.0.4:3003", false],
    ["an address nobody answers on", "127.0.0.5", false],
  ])("%s", async (_, address, ok) => {
    const { discovery, endpoint } = setup({ "127.0.0.4": { body: { name: "A" } } });
    const result = await discovery.connectToServer(address);
    expect(result).toEqual(ok ? { success: true } : { success: false, error: "Не удалось подключиться к " + address });
    expect(endpoint.getServerUrl()).toBe(ok ? "http://127.0.0.4:3003" : null);
  });
});

describe("provisioning file", () => {
  const inHost = (file: string | null, extra: Record<string, (args: Record<string, unknown>) => unknown> = {}) =>
    fakeBridge({
      read_system_provisioning: () => null,
      "plugin:fs|exists": () => file !== null,
      "plugin:fs|read_text_file": () => Array.from(new TextEncoder().encode(file ?? "")),
      "plugin:fs|remove": () => null,
      ...extra,
    });

  test.each([
    [
      "server and media URL and name",
      { serverUrl: "http://127.0.0.8:3003", livekitUrl: "ws://127.0.0.8:7881", vedeName: "Файл" },
      { serverUrl: "http://127.0.0.8:3003", livekitUrl: "ws://127.0.0.8:7881", vedeName: "Файл", key: "Файл" },
    ],
    [
      "no media URL: derived from the server's host; no name: key left as it was",
      { serverUrl: "http://127.0.0.5:3003" },
      { serverUrl: "http://127.0.0.5:3003", livekitUrl: "ws://127.0.0.5:7880", vedeName: null, key: "Старый" },
    ],
    [
      "a trailing slash is kept (API base gets a doubled slash)",
      { serverUrl: "http://127.0.0.5:3003/" },
      { serverUrl: "http://127.0.0.5:3003/", livekitUrl: "ws://127.0.0.5:7880", vedeName: null, key: "Старый" },
    ],
  ])("%s", async (_, file, expected) => {
    const { bridge } = inHost(JSON.stringify({ ...file, other: 1 }));
    const { discovery, endpoint, store } = setup(
      {},
      { host: createHost(() => bridge) },
      { serverUrl: "http://127.0.0.2:3003", livekitUrl: "ws://127.0.0.2:7880", vedeName: "Старый" },
    );
    await discovery.ready;
    expect(discovery.config.get()).toEqual({
      serverUrl: expected.serverUrl,
      livekitUrl: expected.livekitUrl,
      vedeName: expected.vedeName,
      isConfigured: true,
    });
    expect(endpoint.getApiBase()).toBe(expected.serverUrl + "/api");
    expect(store.getItem("vedeName")).toBe(expected.key);
  });

  test.each([
    ["no file", null],
    ["invalid JSON", "{nope"],
    ["no serverUrl", JSON.stringify({ livekitUrl: "ws://x:1" })],
    ["a serverUrl that is not a URL while the media URL must be derived", JSON.stringify({ serverUrl: "not a url" })],
  ])("%s changes nothing", async (_, file) => {
    const { bridge } = inHost(file);
    const remembered = { serverUrl: "http://127.0.0.2:3003", livekitUrl: "ws://127.0.0.2:7880", vedeName: "Старый" };
    const { discovery, endpoint } = setup({}, { host: createHost(() => bridge) }, remembered);
    await discovery.ready;
    expect(discovery.config.get()).toEqual({ ...remembered, isConfigured: true });
    expect(endpoint.getServerUrl()).toBe("http://127.0.0.2:3003");
  });

  test("outside the host the file is skipped and nothing is logged", async () => {
    const { discovery } = setup({});
    await discovery.ready;
    expect(console.log).not.toHaveBeenCalled();
    expect(discovery.config.get().isConfigured).toBe(false);
  });

  test("reset clears keys and copies and removes the file; a removal failure is only logged", async () => {
    const { bridge, calls } = inHost(JSON.stringify({ serverUrl: "http://127.0.0.5:3003", vedeName: "F" }), {
      "plugin:fs|remove": () => {
        throw "denied";
      },
    });
    const { discovery, endpoint, store } = setup({}, { host: createHost(() => bridge) });
    await discovery.ready;
    await discovery.resetServer();
    expect(calls.map((c) => c.cmd)).toContain("plugin:fs|remove");
    expect(calls.find((c) => c.cmd === "plugin:fs|remove")?.args).toEqual({
      path: "Velmora Vede/config.json",
      options: { baseDir: 14 },
    });
    expect(console.log).toHaveBeenCalledWith("[ServerDiscovery] Config remove error:", "denied");
    expect(endpoint.isConfigured()).toBe(false);
    expect([store.getItem("serverUrl"), store.getItem("livekitUrl"), store.getItem("vedeName")]).toEqual([
      null,
      null,
      null,
    ]);
    expect(discovery.config.get()).toEqual({ serverUrl: null, livekitUrl: null, vedeName: null, isConfigured: false });
  });
});

describe("the club's provisioning file for every account of the PC", () => {
  const encode = (text: string) => Array.from(new TextEncoder().encode(text));
  const userFile = JSON.stringify({ serverUrl: "http://127.0.0.7:3003", vedeName: "Свой" });
  const inHost = (system: () => unknown) =>
    fakeBridge({
      read_system_provisioning: system,
      "plugin:fs|exists": () => true,
      "plugin:fs|read_text_file": () => encode(userFile),
      "plugin:fs|remove": () => null,
    });
  const remembered = { serverUrl: "http://127.0.0.2:3003", livekitUrl: "ws://127.0.0.2:7880", vedeName: "Старый" };

  test("wins over the player's file and the remembered server; a reset leaves everything as it is", async () => {
    const { bridge, calls } = inHost(() =>
      encode(JSON.stringify({ serverUrl: "http://127.0.0.8:3003", vedeName: "Клуб", other: 1 })),
    );
    const { discovery, endpoint, store } = setup({}, { host: createHost(() => bridge) }, remembered);
    await discovery.ready;
    const provisioned = { serverUrl: "http://127.0.0.8:3003", livekitUrl: "ws://127.0.0.8:7880", vedeName: "Клуб" };
    expect(discovery.config.get()).toEqual({ ...provisioned, isConfigured: true });
    expect(discovery.isServerManaged()).toBe(true);
    expect(calls.map((c) => c.cmd)).toEqual(["read_system_provisioning"]);

    await discovery.resetServer();
    expect(discovery.config.get()).toEqual({ ...provisioned, isConfigured: true });
    expect(endpoint.getApiBase()).toBe("http://127.0.0.8:3003/api");
    expect([store.getItem("serverUrl"), store.getItem("vedeName")]).toEqual(["http://127.0.0.8:3003", "Клуб"]);
    expect(calls.map((c) => c.cmd)).toEqual(["read_system_provisioning"]);
  });

  test.each([
    ["none", () => null, []],
    ["one without a server", () => encode(JSON.stringify({ vedeName: "Клуб" })), []],
    [
      "one the host cannot read: the failure is logged",
      () => {
        throw "failed to read /etc/xdg/id/config.json";
      },
      [["[ServerDiscovery] Config load error:", "failed to read /etc/xdg/id/config.json"]],
    ],
    [
      "one that is not JSON",
      () => encode("{nope"),
      [["[ServerDiscovery] Config load error:", expect.any(SyntaxError)]],
    ],
  ])("%s: the player's own file is read as without it", async (_, system, logged) => {
    const { bridge } = inHost(system);
    const { discovery } = setup({}, { host: createHost(() => bridge) }, remembered);
    await discovery.ready;
    expect(discovery.config.get()).toEqual({
      serverUrl: "http://127.0.0.7:3003",
      livekitUrl: "ws://127.0.0.7:7880",
      vedeName: "Свой",
      isConfigured: true,
    });
    expect(discovery.isServerManaged()).toBe(false);
    expect(vi.mocked(console.log).mock.calls).toEqual(logged);
  });
});

describe("host name", () => {
  test.each([
    ["the host's answer", () => "club-pc-07", "club-pc-07"],
    ["an empty answer", () => "", "PC-1"],
    [
      "a failure",
      () => {
        throw "no os";
      },
      "PC-1",
    ],
  ])("%s", async (_, answer, expected) => {
    const { bridge } = fakeBridge({ "plugin:os|hostname": answer });
    const { discovery } = setup({}, { host: createHost(() => bridge) });
    expect(await discovery.getHostname()).toBe(expected);
  });

  test("outside the host: PC-1", async () => {
    expect(await setup({}).discovery.getHostname()).toBe("PC-1");
  });
});
