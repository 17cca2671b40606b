import type { App as AppModules } from "../foundation/controller";
import { ConfirmDialog } from "./layout/ConfirmDialog";
import { LoadingScreen } from "./layout/LoadingScreen";
import { MainLayout } from "./layout/MainLayout";
import { ToastView } from "./layout/Toast";
import { LoginScreen } from "./login/LoginScreen";
import { useStore } from "./useStore";

export type TopView = "loading" | "login" | "main";

/** Loading until the first start sequence ends; login while signed out; else the main layout. */
export const chooseView = (authInitialized: boolean, view: "login" | "main", hasUser: boolean): TopView =>
  !authInitialized ? "loading" : view === "login" && !hasUser ? "login" : "main";

export function App({ app }: { app: AppModules }) {
  const session = useStore(app.session.state);
  const { toast, confirmation } = useStore(app.ui);
  const view = chooseView(session.authInitialized, session.view, session.user !== null);
  return (
    <>
      {view === "loading" && <LoadingScreen />}
      {view === "login" && (
        <LoginScreen
          serverConfig={app.discovery.config}
          handleLogin={app.session.handleLogin}
          searchServers={app.discovery.searchServers}
          connectToServer={app.discovery.connectToServer}
          resetServer={app.discovery.resetServer}
          getHostname={app.discovery.getHostname}
        />
      )}
      {view === "main" && <MainLayout app={app} />}
      {view === "main" && confirmation && <ConfirmDialog request={confirmation} />}
      <ToastView toast={toast} />
    </>
  );
}
