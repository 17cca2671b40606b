export interface Share {
  roomName: string;
  sharerId: number;
  sharerUsername: string;
  /** The connection that started it; its loss ends the share. */
  socketId: string;
  /** Guests that asked the sharer for an offer. */
  viewers: Set<number>;
}

/**
 * Who shares a screen in which room, and who may signal whom: offers go only
 * from a sharer to a guest that asked for one, answers back, candidates both ways.
 */
export class ScreenShares {
  private readonly byRoom = new Map<string, Share>();

  inRoom(roomName: string): Share | undefined {
    return this.byRoom.get(roomName);
  }

  /** One sharer per room; the same guest starting again keeps his share. */
  start(
    roomName: string,
    sharerId: number,
    sharerUsername: string,
    socketId: string,
  ): { started: Share } | { rejectedBy: Share } {
    const current = this.byRoom.get(roomName);
    if (current && current.sharerId !== sharerId) return { rejectedBy: current };
    const share: Share = { roomName, sharerId, sharerUsername, socketId, viewers: current?.viewers ?? new Set() };
    this.byRoom.set(roomName, share);
    return { started: share };
  }

  stop(roomName: string, sharerId: number): Share | undefined {
    const share = this.byRoom.get(roomName);
    if (!share || share.sharerId !== sharerId) return undefined;
    this.byRoom.delete(roomName);
    return share;
  }

  /** Shares a lost connection was carrying. */
  stopAllOf(socketId: string): Share[] {
    const ended = [...this.byRoom.values()].filter((s) => s.socketId === socketId);
    for (const share of ended) this.byRoom.delete(share.roomName);
    return ended;
  }

  requestOffer(roomName: string, sharerId: number, viewerId: number): Share | undefined {
    const share = this.byRoom.get(roomName);
    if (!share || share.sharerId !== sharerId || viewerId === sharerId) return undefined;
    share.viewers.add(viewerId);
    return share;
  }

  private linked(sharerId: number, viewerId: number): boolean {
    return [...this.byRoom.values()].some((s) => s.sharerId === sharerId && s.viewers.has(viewerId));
  }

  mayRelay(kind: "offer" | "answer" | "ice-candidate", fromId: number, toId: number): boolean {
    if (kind === "offer") return this.linked(fromId, toId);
    if (kind === "answer") return this.linked(toId, fromId);
    return this.linked(fromId, toId) || this.linked(toId, fromId);
  }
}
