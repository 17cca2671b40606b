export type ToastType = "info" | "success" | "error";

export interface Toast {
  message: string;
  type: ToastType;
}

/** The one way a client module tells the player something. */
export type ShowToast = (message: string, type?: ToastType, durationMs?: number) => void;

export const DEFAULT_TOAST_MS = 3000;
/** Whatever a toast is asked to say, it says no more than this many characters: two lines at the window's width. */
export const TOAST_MAX_LENGTH = 300;
