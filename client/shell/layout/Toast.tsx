import type { Toast as ToastRecord } from "../../foundation/toast";

/** The region stays in the page so that screen readers announce every toast that appears in it. */
export const ToastView = ({ toast }: { toast: ToastRecord | null }) => (
  <div class="toast-region" role="status" aria-live="polite">
    {toast && <div class={"toast toast-" + toast.type}>{toast.message}</div>}
  </div>
);
