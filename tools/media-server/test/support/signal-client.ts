// A bare signalling client: one protobuf SignalRequest/SignalResponse per binary frame.
import { SignalRequest, SignalResponse } from "@livekit/protocol";
import WebSocket from "ws";
import { waitFor } from "./wait.ts";

type Message = Exclude<SignalResponse["message"], { case: undefined }>;
type Case = Message["case"];
type ValueOf<C extends Case> = Extract<Message, { case: C }>["value"];
type RequestMessage = Exclude<SignalRequest["message"], { case: undefined }>;

export class SignalClient {
  readonly received: Message[] = [];
  /** Kinds of the messages in order of arrival, and "closed" when the socket ends. */
  readonly events: string[] = [];
  /** The close code the socket ended with, once it has. */
  closeCode: number | null = null;

  private constructor(private readonly socket: WebSocket) {
    socket.on("message", (data: Buffer) => {
      const { message } = SignalResponse.fromBinary(new Uint8Array(data));
      if (!message.case) return;
      this.received.push(message);
      this.events.push(message.case);
    });
    socket.on("close", (code: number) => {
      this.closeCode = code;
      this.events.push("closed");
    });
  }

  static async connect(serverUrl: string, token: string): Promise<SignalClient> {
    const socket = new WebSocket(
      `${serverUrl}/rtc?access_token=${encodeURIComponent(token)}&auto_subscribe=1&sdk=js&protocol=16`,
    );
    // Listening starts before the upgrade completes: the join response follows it at once.
    const client = new SignalClient(socket);
    await new Promise((resolve, reject) => {
      socket.once("open", resolve);
      socket.once("error", reject);
    });
    return client;
  }

  send(message: RequestMessage): void {
    this.sendBytes(new SignalRequest({ message }).toBinary());
  }

  sendBytes(bytes: Uint8Array): void {
    this.socket.send(bytes);
  }

  /** The first message of a kind that satisfies `match`. */
  async next<C extends Case>(
    kind: C,
    match: (value: ValueOf<C>) => boolean = () => true,
    timeoutMs = 20000,
  ): Promise<ValueOf<C>> {
    const found = await waitFor(
      `a ${kind} message`,
      () => this.received.find((m) => m.case === kind && match(m.value as ValueOf<C>)),
      (m) => m !== undefined,
      timeoutMs,
    );
    return found!.value as ValueOf<C>;
  }

  close(): void {
    this.socket.close();
  }
}
