// The feature modules the controller creates, in this order (settings before rooms: the voice room reads
// the audio settings; rooms before the board and screen sharing: the board uses the room list's
// voice-token request, screen sharing follows its active room). Add a factory here to plug a feature
// in; see foundation/features.ts.
import type { FeatureFactory } from "../foundation/features";
import { createScreenShareFeature } from "../screenshare/screenShareFeature";
import { createBoardFeature } from "../vede/boardFeature";
import { createMembersFeature } from "../vede/membersFeature";
import { createRoomsFeature } from "../vede/roomsFeature";
import { createSettingsFeature } from "./settings/settingsFeature";

export const FEATURES: FeatureFactory[] = [
  createSettingsFeature(),
  createRoomsFeature(),
  createBoardFeature(),
  createMembersFeature(),
  createScreenShareFeature(),
];
