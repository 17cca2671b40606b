import type { App as AppModules } from "../foundation/controller";
import { ConfirmDialog } from "./layout/ConfirmDialog";
import { Header } from "./layout/Header";
import { LoadingScreen } from "./layout/LoadingScreen";
import { MainLayout } from "./layout/MainLayout";
import { ToastView } from "./layout/Toast";
import { LoginScreen } from "./login/LoginScreen";
import { useStore } from "./ui/useStore";
import { ViewBoundary } from "./ViewBoundary";

export type TopView = "loading" | "login" | "main";

/** Loading until the first start sequence ends; login while signed out; else the main layout. */
export const chooseView = (authInitialized: boolean, view: "login" | "main", hasUser: boolean): TopView =>
  !authInitialized ? "loading" : view === "login" && !hasUser ? "login" : "main";

/**
 * A view that throws is logged; a broken main view signs the player out, so the login screen comes back
 * in its place (what broke it belongs to that session).
 */
export function recoverFromViewError(app: Pick<AppModules, "signOut">, view: TopView, error: unknown): void {
  console.error("[App] View error:", error);
  if (view === "main") void app.signOut();
}

export function App({ app }: { app: AppModules }) {
  const session = useStore(app.session.state);
  const { toast, confirmation } = useStore(app.ui);
  const view = chooseView(session.authInitialized, session.view, session.user !== null);
  return (
    <>
      <ViewBoundary key={view} fallback={<LoadingScreen />} onError={(error) => recoverFromViewError(app, view, error)}>
        {view === "loading" && <LoadingScreen />}
        {view === "login" && (
          <LoginScreen
            serverConfig={app.discovery.config}
            isServerManaged={app.discovery.isServerManaged}
            handleLogin={app.session.handleLogin}
            searchServers={app.discovery.searchServers}
            connectToServer={app.discovery.connectToServer}
            resetServer={app.discovery.resetServer}
            getHostname={app.discovery.getHostname}
            showToast={app.showToast}
          />
        )}
        {view === "main" && (
          <MainLayout
            header={
              <Header
                session={app.session.state}
                shared={app.shared}
                onChangeStatus={(status) => void app.session.changeStatus(status)}
                onOpenSettings={() => app.feature("settings")?.openSettings()}
                onSignOut={() => void app.signOut()}
                dismissOnClick={app.dismissOnClick}
              />
            }
            views={app.views}
          />
        )}
        {view === "main" && confirmation && <ConfirmDialog request={confirmation} />}
      </ViewBoundary>
      <ToastView toast={toast} />
    </>
  );
}
