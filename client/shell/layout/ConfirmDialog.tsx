import type { PendingConfirmation } from "../../foundation/controller";
import { TEXTS } from "../texts";
import { Modal } from "../ui/Modal";

/** Title, message, cancel and confirm; a click on the backdrop, or Escape, cancels. */
export function ConfirmDialog({ request }: { request: PendingConfirmation }) {
  return (
    <Modal title={request.title} onClose={() => request.resolve(false)}>
      <p class="modal-message">{request.message}</p>
      <div class="modal-actions">
        <button type="button" class="btn-cancel" onClick={() => request.resolve(false)}>
          {request.cancelText ?? TEXTS.cancel}
        </button>
        <button
          type="button"
          class={request.danger ? "btn-confirm btn-danger" : "btn-confirm"}
          onClick={() => request.resolve(true)}
        >
          {request.confirmText ?? TEXTS.confirm}
        </button>
      </div>
    </Modal>
  );
}
