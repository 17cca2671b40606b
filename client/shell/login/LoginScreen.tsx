import { useEffect, useId, useLayoutEffect, useMemo, useRef } from "preact/hooks";
import type { JSX } from "preact";
import type { ServerConfigStore } from "../../foundation/discovery";
import { Modal } from "../ui/Modal";
import { useStore } from "../ui/useStore";
import { TEXTS } from "../texts";
import { createLoginModel, type LoginDeps, type LoginModel } from "./loginModel";
import { Name } from "../ui/Name";

const useFocusOnMount = () => {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => ref.current?.focus(), []);
  return ref;
};

const submit = (action: () => void) => (event: JSX.TargetedEvent<HTMLFormElement>) => {
  event.preventDefault();
  action();
};

/** Ctrl+Shift+K (the physical K key) anywhere reopens the server setup while this screen exists. */
export const isSetupShortcut = (event: KeyboardEvent) => event.ctrlKey && event.shiftKey && event.code === "KeyK";

export function LoginScreen(props: LoginDeps) {
  const model = useMemo(() => createLoginModel(props), []);
  // At once when drawn: a press right after the form appears must not be lost before the next frame.
  useLayoutEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!isSetupShortcut(event)) return;
      event.preventDefault();
      model.showSetup();
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      model.dispose();
    };
  }, [model]);
  const state = useStore(model.state);
  const config = useStore(props.serverConfig);

  return (
    <div class="auth-container">
      {config.isConfigured && !state.setupShown ? (
        <LoginForm model={model} config={props.serverConfig} />
      ) : (
        <SetupPanel model={model} configured={config.isConfigured} />
      )}
      {config.isConfigured && state.setupShown && <SetupDialog model={model} serverUrl={config.serverUrl} />}
    </div>
  );
}

function LoginForm({ model, config }: { model: LoginModel; config: ServerConfigStore }) {
  const state = useStore(model.state);
  const { vedeName } = useStore(config);
  const field = useFocusOnMount();
  return (
    // The form checks the nickname itself, in the screen's words: no engine bubble.
    <form class="auth-form" noValidate onSubmit={submit(() => void model.signIn())}>
      <div class="vede-header">
        <div class="vede-name">{vedeName ? <Name text={vedeName} /> : TEXTS.defaultClubName}</div>
        <div class="vede-pc">
          <Name text={state.pcName} />
        </div>
      </div>
      <input
        ref={field}
        class="auth-input"
        type="text"
        placeholder={TEXTS.nickname}
        maxLength={50}
        aria-invalid={state.loginError ? "true" : undefined}
        value={state.nickname}
        onInput={(event) => model.setNickname(event.currentTarget.value)}
      />
      {state.loginError && <div class="auth-error">{state.loginError}</div>}
      <button class="auth-button" type="submit" disabled={state.signingIn}>
        {state.signingIn ? TEXTS.signingIn : TEXTS.signIn}
      </button>
      <div class="auth-hint">{TEXTS.setupShortcutHint}</div>
    </form>
  );
}

/** The address field; the panel's is disabled while busy, the dialog's is focused when shown. */
function AddressField({ model, id, inDialog = false }: { model: LoginModel; id: string; inDialog?: boolean }) {
  const state = useStore(model.state);
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (inDialog) ref.current?.focus();
  }, []);
  return (
    <input
      ref={ref}
      id={id}
      class="auth-input"
      type="text"
      placeholder="192.168.1.100"
      disabled={state.busy && !inDialog}
      value={state.address}
      onInput={(event) => model.setAddress(event.currentTarget.value)}
      onKeyDown={(event) => {
        // The submit button is disabled while the text is blank, which would swallow Enter; Enter still
        // submits so that spaces alone get their error text.
        if (event.key !== "Enter") return;
        event.preventDefault();
        if (!state.busy) void model.connect();
      }}
    />
  );
}

function SetupPanel({ model, configured }: { model: LoginModel; configured: boolean }) {
  const state = useStore(model.state);
  const fieldId = useId();
  return (
    <div class="auth-form auth-setup">
      <h1 class="auth-setup-title">Velmora Vede Veriv</h1>
      <p class="auth-setup-subtitle">{state.searchText ?? TEXTS.connectToClub}</p>
      <button class="auth-button auth-search" type="button" disabled={state.busy} onClick={() => void model.search()}>
        {state.busy ? TEXTS.searchingShort : TEXTS.searchAutomatically}
      </button>
      <form onSubmit={submit(() => void model.connect())}>
        <label class="auth-label" for={fieldId}>
          {TEXTS.orEnterAddress}
        </label>
        <AddressField model={model} id={fieldId} />
        {state.setupError && <div class="auth-error">{state.setupError}</div>}
        <button class="auth-button" type="submit" disabled={state.busy || !state.address.trim()}>
          {TEXTS.connect}
        </button>
      </form>
      {configured && (
        <button class="auth-link" type="button" onClick={model.hideSetup}>
          {TEXTS.cancel}
        </button>
      )}
    </div>
  );
}

function SetupDialog({ model, serverUrl }: { model: LoginModel; serverUrl: string | null }) {
  const state = useStore(model.state);
  const fieldId = useId();
  return (
    <Modal title={TEXTS.setupTitle} onClose={model.hideSetup}>
      <p class="modal-current">{TEXTS.currentServer(serverUrl)}</p>
      <form onSubmit={submit(() => void model.connect())}>
        <div class="form-group">
          <label for={fieldId}>{TEXTS.newServerAddress}</label>
          <AddressField model={model} id={fieldId} inDialog />
        </div>
        {state.setupError && <div class="auth-error">{state.setupError}</div>}
        <div class="modal-actions">
          <button type="button" class="btn-cancel" onClick={model.hideSetup}>
            {TEXTS.cancel}
          </button>
          <button type="button" class="btn-secondary" disabled={state.busy} onClick={() => void model.search()}>
            {TEXTS.search}
          </button>
          <button type="submit" class="btn-confirm" disabled={state.busy || !state.address.trim()}>
            {state.busy ? TEXTS.connecting : TEXTS.connect}
          </button>
        </div>
      </form>
      <button type="button" class="auth-link auth-reset" onClick={() => void model.reset()}>
        {TEXTS.resetServer}
      </button>
    </Modal>
  );
}
