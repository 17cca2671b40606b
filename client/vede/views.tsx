// The rooms feature's views for the layout regions.
import type { ComponentType } from "preact";
import type { Region } from "../foundation/features";
import { JoinByCodeDialog } from "./JoinByCodeDialog";
import { RoomContextMenu } from "./RoomContextMenu";
import { RoomPanel } from "./RoomPanel";
import { RoomSection } from "./RoomSection";
import type { RoomsFeature } from "./roomsFeature";

export function roomsViews(feature: RoomsFeature): Partial<Record<Region, ComponentType>> {
  return {
    sidebar: () => <RoomSection feature={feature} />,
    room: () => <RoomPanel feature={feature} />,
    overlay: () => (
      <>
        <JoinByCodeDialog feature={feature} />
        <RoomContextMenu feature={feature} />
      </>
    ),
  };
}
