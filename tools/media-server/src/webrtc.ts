// werift settings shared by every peer connection of the server.
import { isIPv4 } from "node:net";
import {
  RTCRtpCodecParameters,
  useAudioLevelIndication,
  type RTCIceCandidateInit,
  type RTCPeerConnection,
  type RTCPeerConnectionConfig,
} from "werift";

/** Opus as the SDK publishes it; RED is not offered (forwarding it through werift breaks). */
export function opusCodec(): RTCRtpCodecParameters {
  return new RTCRtpCodecParameters({
    mimeType: "audio/opus",
    clockRate: 48000,
    channels: 2,
    payloadType: 111,
    parameters: "minptime=10;useinbandfec=1",
  });
}

function isLoopback(address: string): boolean {
  return address.startsWith("127.");
}

/**
 * Only for answering the video sections a client offers to receive on: no video is sent, and a section
 * without a codec in common would fail the whole offer.
 */
function vp8Codec(): RTCRtpCodecParameters {
  return new RTCRtpCodecParameters({ mimeType: "video/VP8", clockRate: 90000, payloadType: 96 });
}

/**
 * The connections of a participant: "publisher" and "subscriber" on the two-connection path, "single"
 * where one connection carries both ways.
 */
export type PeerRole = "publisher" | "subscriber" | "single";

/**
 * ICE is bound to one address. No STUN/TURN servers: werift would otherwise
 * contact a public STUN server. A connection that receives audio also takes the
 * audio level header extension, which feeds speaker detection.
 */
export function peerConfig(iceAddress: string, role: PeerRole): RTCPeerConnectionConfig {
  return {
    iceServers: [],
    bundlePolicy: "max-bundle",
    iceUseIpv6: false,
    iceAdditionalHostAddresses: [iceAddress],
    iceInterfaceAddresses: { udp4: iceAddress },
    iceFilterCandidatePair: (pair) =>
      pair.localCandidate.host === iceAddress && acceptsRemoteAddress(iceAddress, pair.remoteCandidate.host),
    codecs: { audio: [opusCodec()], video: role === "single" ? [vp8Codec()] : [] },
    headerExtensions: { audio: role === "subscriber" ? [] : [useAudioLevelIndication()], video: [] },
  };
}

/**
 * Remote candidates worth trying from this bind address: IPv4 literals of the
 * same scope (loopback with loopback). mDNS names are refused because
 * resolving them would send multicast queries onto the network.
 */
export function acceptsRemoteAddress(iceAddress: string, remote: string): boolean {
  return isIPv4(remote) && isLoopback(remote) === isLoopback(iceAddress);
}

/** Address field of an SDP candidate line ("candidate:f c udp prio ADDRESS port typ …"). */
export function candidateAddress(candidate: string): string | undefined {
  const fields = candidate.replace(/^a=/, "").split(" ");
  if (fields.length < 8 || fields[2].toLowerCase() !== "udp") return undefined;
  return fields[4];
}

export function acceptsCandidate(iceAddress: string, candidate: string): boolean {
  const address = candidateAddress(candidate);
  return address !== undefined && acceptsRemoteAddress(iceAddress, address);
}

/**
 * werift gathers on every interface when the bind address is loopback; only
 * candidates on the bind address are announced.
 */
export function isOwnCandidate(iceAddress: string, candidate: string): boolean {
  return candidateAddress(candidate) === iceAddress;
}

/** Keeps the candidate lines of a description that `keep` accepts. */
export function filterSdpCandidates(sdp: string, keep: (candidate: string) => boolean): string {
  return sdp
    .split("\r\n")
    .filter((line) => !line.startsWith("a=candidate:") || keep(line))
    .join("\r\n");
}

/**
 * werift answers an inactive section with port 0, which rejects it. A rejected section leaves the BUNDLE
 * group, and a browser refuses an answer that rejects the group's first one. Sections the offer did not
 * reject are kept with the discard port: accepted, with nothing flowing. Nor do they announce werift's
 * sender: a browser would set up a receive stream for it, which keeps waking up with nothing to receive.
 */
export function acceptInactiveSections(answer: string, offer: string): string {
  const ports = offer
    .split("\r\n")
    .filter((line) => line.startsWith("m="))
    .map((line) => line.split(" ")[1]);
  let section = -1;
  let kept = false;
  const lines: string[] = [];
  for (const line of answer.split("\r\n")) {
    if (line.startsWith("m=")) {
      section += 1;
      const fields = line.split(" ");
      kept = fields[1] === "0" && ports[section] !== undefined && ports[section] !== "0";
      if (kept) fields[1] = "9";
      lines.push(fields.join(" "));
    } else if (!kept || !/^a=(ssrc|ssrc-group|msid):/.test(line)) {
      lines.push(line);
    }
  }
  return lines.join("\r\n");
}

/** Adds or removes `usedtx=1` on an Opus fmtp parameter string. */
export function withDtx(parameters: string | undefined, dtx: boolean): string {
  const rest = (parameters ?? "").split(";").filter((p) => p !== "" && !p.startsWith("usedtx="));
  if (dtx) rest.push("usedtx=1");
  return rest.join(";");
}

/**
 * The remote side of one peer connection, kept to the ICE bind address: its
 * descriptions lose out-of-scope candidates, and trickled candidates wait
 * until a remote description is set.
 */
export class RemotePeer {
  private readonly pending: RTCIceCandidateInit[] = [];

  constructor(
    private readonly pc: RTCPeerConnection,
    private readonly iceAddress: string,
  ) {}

  setDescription(type: "offer" | "answer", sdp: string): Promise<void> {
    return this.pc.setRemoteDescription({
      type,
      sdp: filterSdpCandidates(sdp, (c) => acceptsCandidate(this.iceAddress, c)),
    });
  }

  async addWaitingCandidates(): Promise<void> {
    for (const candidate of this.pending.splice(0)) await this.pc.addIceCandidate(candidate);
  }

  async addCandidate(init: RTCIceCandidateInit): Promise<void> {
    if (!init.candidate || !acceptsCandidate(this.iceAddress, init.candidate)) return;
    if (!this.pc.remoteDescription) this.pending.push(init);
    else await this.pc.addIceCandidate(init);
  }
}
