/** The web view's persistent key-value storage, or a stand-in with the same three calls. */
export type KeyValueStore = Pick<Storage, "getItem" | "setItem" | "removeItem">;

export function memoryStore(initial: Record<string, string> = {}): KeyValueStore & { data: Map<string, string> } {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (key) => data.get(key) ?? null,
    setItem: (key, value) => void data.set(key, String(value)),
    removeItem: (key) => void data.delete(key),
  };
}
