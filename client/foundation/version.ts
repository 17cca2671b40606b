// The product's version: the VERSION file at the top of the tree, put in by the bundler (vite.config.ts).
declare const __VERIV_VERSION__: string;

export const CLIENT_VERSION = __VERIV_VERSION__;
