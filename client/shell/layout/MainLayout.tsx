import type { ComponentChildren, ComponentType } from "preact";
import type { Region } from "../../foundation/features";

export interface MainLayoutProps {
  header: ComponentChildren;
  /** The features' views of a region, in list order. */
  views(region: Region): ComponentType[];
}

const RegionViews = ({ views }: { views: ComponentType[] }) => (
  <>
    {views.map((View, index) => (
      <View key={index} />
    ))}
  </>
);

/** Sidebar, header, room panel and board; dialogs and the toast are drawn above by the app. */
export function MainLayout({ header, views }: MainLayoutProps) {
  return (
    <div class="app">
      <aside class="sidebar">
        <RegionViews views={views("sidebar")} />
      </aside>
      <main class="main-content">
        {header}
        <div class="room-panel">
          <RegionViews views={views("room")} />
          <RegionViews views={views("board")} />
        </div>
      </main>
      <RegionViews views={views("overlay")} />
      <RegionViews views={views("settings")} />
    </div>
  );
}
