import type { PendingConfirmation } from "../../foundation/controller";

/** Title, message, cancel and confirm; a click on the backdrop cancels. */
export function ConfirmDialog({ request }: { request: PendingConfirmation }) {
  return (
    <div
      class="modal-overlay"
      onClick={(event) => {
        if (event.target === event.currentTarget) request.resolve(false);
      }}
    >
      <div class="modal">
        <h2 class="modal-title">{request.title}</h2>
        <p class="modal-message">{request.message}</p>
        <div class="modal-actions">
          <button type="button" class="btn-cancel" onClick={() => request.resolve(false)}>
            {request.cancelText ?? "Отмена"}
          </button>
          <button
            type="button"
            class={request.danger ? "btn-confirm btn-danger" : "btn-confirm"}
            onClick={() => request.resolve(true)}
          >
            {request.confirmText ?? "Подтвердить"}
          </button>
        </div>
      </div>
    </div>
  );
}
