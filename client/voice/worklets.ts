// Audio worklet modules of the input chain: each is added once per audio context, and a module that
// failed to load may be tried again.
const added = new WeakMap<BaseAudioContext, Map<string, Promise<void>>>();

/** Adds the worklet module at `url` to the context's worklet scope, once. */
export function addWorkletModule(context: BaseAudioContext, url: string): Promise<void> {
  if (!context.audioWorklet) return Promise.reject(new Error("no audio worklets"));
  let modules = added.get(context);
  if (!modules) {
    modules = new Map();
    added.set(context, modules);
  }
  let adding = modules.get(url);
  if (!adding) {
    adding = context.audioWorklet.addModule(url);
    modules.set(url, adding);
    adding.catch(() => modules.delete(url));
  }
  return adding;
}
