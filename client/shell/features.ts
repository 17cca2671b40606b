// The feature modules the controller creates, in this order (rooms before the board and screen sharing:
// the board uses the room list's voice-token request, screen sharing follows its active room). Add a
// factory here to plug a feature in; see foundation/features.ts.
import type { FeatureFactory } from "../foundation/features";
import { createScreenShareFeature } from "../screenshare/screenShareFeature";
import { createBoardFeature } from "../vede/boardFeature";
import { createMembersFeature } from "../vede/membersFeature";
import { createRoomsFeature } from "../vede/roomsFeature";

export const FEATURES: FeatureFactory[] = [
  createRoomsFeature(),
  createBoardFeature(),
  createMembersFeature(),
  createScreenShareFeature(),
];
