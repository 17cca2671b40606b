// The join-by-code dialog; its field is the first thing in it, so it has the focus on opening.
import { Modal } from "../shell/ui/Modal";
import { useStore } from "../shell/ui/useStore";
import { ROOM_CODE_LENGTH, sanitizeRoomCode } from "./roomRecord";
import type { Store } from "../foundation/store";
import type { RoomsUiState } from "./roomsUi";
import { TEXTS } from "./texts";

export interface JoinByCodeDialogProps {
  ui: Store<RoomsUiState>;
  onCode(code: string): void;
  onJoin(code: string): void;
  onClose(): void;
}

export function JoinByCodeDialog(props: JoinByCodeDialogProps) {
  const ui = useStore(props.ui);
  if (!ui.joinDialogOpen) return null;

  const close = props.onClose;
  const submit = (event: Event) => {
    event.preventDefault();
    if (ui.code.length !== ROOM_CODE_LENGTH) return;
    props.onJoin(ui.code);
    close();
  };
  return (
    <Modal title={TEXTS.joinByCodeTitle} class="join-code-modal" onClose={close} onSubmit={submit}>
      <div class="form-group">
        <label for="room-code">{TEXTS.roomCode}</label>
        <input
          id="room-code"
          class="room-code-input"
          type="text"
          placeholder="abc123"
          autoComplete="off"
          value={ui.code.toUpperCase()}
          onInput={(event) => {
            const input = event.target as HTMLInputElement;
            const code = sanitizeRoomCode(input.value);
            // Write the kept text back at once so dropped characters never show.
            input.value = code.toUpperCase();
            props.onCode(code);
          }}
        />
        <div class="room-code-hint">{TEXTS.roomCodeHint}</div>
      </div>
      <div class="modal-actions">
        <button type="button" class="btn-cancel" onClick={close}>
          {TEXTS.cancel}
        </button>
        <button type="submit" class="btn-confirm" disabled={ui.code.length !== ROOM_CODE_LENGTH}>
          {TEXTS.signIn}
        </button>
      </div>
    </Modal>
  );
}
