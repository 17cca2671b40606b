// The development club server's HTTP API, as the benchmarks' bots call it.

/** POSTs `body` to the club server on `address` (port 3003), as the holder of `token` if given: its answer. */
export async function clubApi(address: string, path: string, body: object, token?: string) {
  const response = await fetch(`http://${address}:3003/api${path}`, {
    method: "POST",
    headers: { "content-type": "application/json", ...(token ? { authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${path}: ${response.status} ${await response.text()}`);
  return response.json();
}
