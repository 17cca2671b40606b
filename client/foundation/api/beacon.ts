/** Fire-and-forget notices sent while the document unloads: no headers, a JSON body. */
export type SendBeacon = (url: string, body: Blob) => boolean;

const jsonBlob = (value: unknown) => new Blob([JSON.stringify(value)], { type: "application/json" });

export const defaultSendBeacon: SendBeacon = (url, body) => navigator.sendBeacon(url, body);

export const sendLogoutBeacon = (send: SendBeacon, apiBase: string): boolean => send(apiBase + "/auth/logout", jsonBlob({}));

export const sendTokenLogoutBeacon = (send: SendBeacon, apiBase: string, token: string): boolean =>
  send(apiBase + "/logout", jsonBlob({ token }));
