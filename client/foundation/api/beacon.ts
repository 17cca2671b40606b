/**
 * Fire-and-forget notices sent while the document unloads: no headers, a JSON body. The body is declared
 * as plain text, a type a page may send to another origin without asking first: a notice of type
 * application/json needs a CORS preflight, and the program has ended before its answer could let the
 * notice itself go out. The club server reads the body as JSON whatever its declared type.
 */
export type SendBeacon = (url: string, body: Blob) => boolean;

const jsonBlob = (value: unknown) => new Blob([JSON.stringify(value)], { type: "text/plain;charset=UTF-8" });

export const defaultSendBeacon: SendBeacon = (url, body) => navigator.sendBeacon(url, body);

export const sendLogoutBeacon = (send: SendBeacon, apiBase: string): boolean =>
  send(apiBase + "/auth/logout", jsonBlob({}));

export const sendTokenLogoutBeacon = (send: SendBeacon, apiBase: string, token: string): boolean =>
  send(apiBase + "/logout", jsonBlob({ token }));
