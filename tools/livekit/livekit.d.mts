// Types of livekit.mjs for the TypeScript suites and benchmarks.
export declare const liveKitRelease: () => string;
export declare const liveKitBinary: string;
export declare function liveKitMissing(): string | undefined;
export declare function udpPortFor(host: string): number;

export interface LiveKitServer {
  url: string;
  pid(): number | undefined;
  output(): string;
  stop(): Promise<void>;
  kill(): Promise<void>;
  freeze(): void;
  thaw(): void;
  restart(): Promise<void>;
}

export declare function startLiveKit(options: {
  host: string;
  port?: number;
  udpPort?: number;
  apiKey: string;
  apiSecret: string;
}): Promise<LiveKitServer>;
