#!/usr/bin/env bash
# Installs the pinned release of the real LiveKit server (RELEASE) into build-livekit/bin/livekit-server with
# the ordinary Go client: everything Go downloads or builds stays in build-livekit/ (ignored by git).
# Exits 0 without installing, with one line saying why, where Go 1.26 or newer is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
release=$(tr -d '[:space:]' <tools/livekit/RELEASE)
out=$PWD/build-livekit
stamp=$out/bin/release

if [[ -x $out/bin/livekit-server && -f $stamp && $(<"$stamp") == "$release" ]]; then
  exit 0
fi
go_version=$(go env GOVERSION 2>/dev/null || true)
if [[ ! $go_version =~ ^go1\.([0-9]+) ]] || ((BASH_REMATCH[1] < 26)); then
  echo "[setup] the real LiveKit server needs Go 1.26 or newer (found: ${go_version:-none}); install an official" \
    "Go release or a distribution's package of that version and run scripts/setup.sh again; until then the suites" \
    "on the real server are skipped"
  exit 0
fi
echo "[setup] go install livekit-server $release into build-livekit/"
mkdir -p "$out"
# The module's own go line decides the language; never fetch another toolchain.
env GOPATH="$out/gopath" GOMODCACHE="$out/gomodcache" GOCACHE="$out/gocache" GOBIN="$out/bin" \
  GOTOOLCHAIN=local GOFLAGS=-modcacherw CGO_ENABLED=0 \
  go install "github.com/livekit/livekit-server/cmd/server@$release"
mv "$out/bin/server" "$out/bin/livekit-server"
printf '%s\n' "$release" >"$stamp"
