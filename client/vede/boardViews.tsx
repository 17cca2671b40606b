// The board feature's views for the layout regions.
import type { ComponentType } from "preact";
import type { Region } from "../foundation/features";
import type { BoardFeature } from "./boardFeature";
import { BoardView } from "./BoardView";
import { LfgCreateDialog } from "./LfgCreateDialog";

export function boardViews(feature: BoardFeature): Partial<Record<Region, ComponentType>> {
  return {
    board: () => <BoardView feature={feature} />,
    overlay: () => <LfgCreateDialog feature={feature} />,
  };
}
