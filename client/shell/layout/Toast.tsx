import type { Toast as ToastRecord } from "../../foundation/toast";

export const ToastView = ({ toast }: { toast: ToastRecord | null }) =>
  toast ? <div class={"toast toast-" + toast.type}>{toast.message}</div> : null;
