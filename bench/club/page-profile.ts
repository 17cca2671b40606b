// The page's busiest script functions over a measuring window (PROFILE=1), from the engine's sampling profiler.
import type { Host } from "../../tests/host-e2e/lib/host.mjs";

/** A node of the engine's sampling profile (CDP `Profiler.ProfileNode`). */
interface ProfileNode {
  id: number;
  callFrame: { functionName: string; url: string; lineNumber: number };
  children?: number[];
}

/**
 * Profiles the main document's main thread until the answered function is called, which answers the
 * functions that took most of it: by their own time and with what they called, in ms. Native work outside
 * scripts ("(program)", style, layout) and waiting ("(idle)") are left out.
 */
export async function startPageProfile(host: Host) {
  const cdp = await host.main();
  await cdp.Profiler.enable();
  await cdp.Profiler.start();
  return async () => {
    const { profile } = await cdp.Profiler.stop();
    const nodes = new Map<number, ProfileNode>(profile.nodes.map((node: ProfileNode) => [node.id, node]));
    const parents = new Map<number, number>();
    for (const node of nodes.values()) for (const child of node.children ?? []) parents.set(child, node.id);
    const sampled = new Map<number, number>();
    profile.samples.forEach((id: number, i: number) => sampled.set(id, (sampled.get(id) ?? 0) + profile.timeDeltas[i]));
    const name = ({ callFrame: { functionName, url, lineNumber } }: ProfileNode) =>
      `${functionName || "(anonymous)"} ${url.split("/").pop()}:${lineNumber + 1}`;
    const own = new Map<string, number>();
    const total = new Map<string, number>();
    for (const [id, micros] of sampled) {
      const node = nodes.get(id)!;
      if (!node.callFrame.url) continue;
      own.set(name(node), (own.get(name(node)) ?? 0) + micros);
      const seen = new Set<string>();
      for (let at: number | undefined = id; at !== undefined; at = parents.get(at)) seen.add(name(nodes.get(at)!));
      for (const caller of seen) if (!caller.startsWith("(root)")) total.set(caller, (total.get(caller) ?? 0) + micros);
    }
    const top = (times: Map<string, number>) =>
      [...times]
        .sort((a, b) => b[1] - a[1])
        .slice(0, 10)
        .map(([fn, micros]) => `${fn} ${(micros / 1000).toFixed(0)}`);
    return { own: top(own), total: top(total) };
  };
}
