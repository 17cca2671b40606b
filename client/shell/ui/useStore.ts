import { useEffect, useState } from "preact/hooks";
import type { ReadableStore } from "../../foundation/store";

/** Renders again whenever the store changes. */
export function useStore<T extends object>(store: ReadableStore<T>): T {
  const [state, setState] = useState(store.get());
  useEffect(() => {
    setState(store.get());
    return store.subscribe((next) => setState(next));
  }, [store]);
  return state;
}
