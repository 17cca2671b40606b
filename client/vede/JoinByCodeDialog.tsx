// The join-by-code dialog.
import { useEffect, useRef } from "preact/hooks";
import { useStore } from "../shell/useStore";
import { ROOM_CODE_LENGTH, sanitizeRoomCode } from "./roomRecord";
import type { RoomsFeature } from "./roomsFeature";

export function JoinByCodeDialog({ feature }: { feature: RoomsFeature }) {
  const ui = useStore(feature.ui);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (ui.joinDialogOpen) field.current?.focus();
  }, [ui.joinDialogOpen]);
  if (!ui.joinDialogOpen) return null;

  const close = () => feature.ui.set({ joinDialogOpen: false, code: "" });
  const submit = (event: Event) => {
    event.preventDefault();
    if (ui.code.length !== ROOM_CODE_LENGTH) return;
    void feature.roomList.joinByCode(ui.code);
    close();
  };
  return (
    <div class="modal-overlay" onClick={close}>
      <form class="modal join-code-modal" onClick={(event) => event.stopPropagation()} onSubmit={submit}>
        <h2>Войти в комнату по коду</h2>
        <div class="form-group">
          <label for="room-code">Код комнаты</label>
          <input
            id="room-code"
            ref={field}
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
              feature.ui.set({ code });
            }}
          />
          <div class="room-code-hint">Введите 6-символьный код комнаты</div>
        </div>
        <div class="modal-actions">
          <button type="button" class="btn-cancel" onClick={close}>
            Отмена
          </button>
          <button type="submit" class="btn-confirm" disabled={ui.code.length !== ROOM_CODE_LENGTH}>
            Войти
          </button>
        </div>
      </form>
    </div>
  );
}
