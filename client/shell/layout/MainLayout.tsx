import type { App } from "../../foundation/controller";
import type { Region } from "../../foundation/features";
import { Header } from "./Header";

const RegionViews = ({ app, region }: { app: App; region: Region }) => (
  <>
    {app.views(region).map((View, index) => (
      <View key={index} />
    ))}
  </>
);

/** Sidebar, header, room panel and board; dialogs and the toast are drawn above by the app. */
export function MainLayout({ app }: { app: App }) {
  return (
    <div class="app">
      <aside class="sidebar">
        <RegionViews app={app} region="sidebar" />
      </aside>
      <main class="main-content">
        <Header app={app} />
        <div class="room-panel">
          <RegionViews app={app} region="room" />
          <RegionViews app={app} region="board" />
        </div>
      </main>
      <RegionViews app={app} region="overlay" />
      <RegionViews app={app} region="settings" />
    </div>
  );
}
