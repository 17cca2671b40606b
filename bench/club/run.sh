#!/usr/bin/env bash
# Builds the program, its reference (the engine's floor) and the test tools, then runs the club-size
# benchmark (see README.md).
#   bench/club/run.sh    (RUNS=n, default 3; SIZES=2,4,8,12,16; SERVERS=ours,livekit; PARTS=room,state; FLOOR=0
#                         leaves the floor out; ENGINES="6.4 6.8" measures Qt 6.4 here and Qt 6.8 in the
#                         Debian 13 root side by side)
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/build.sh
cmake --build build -j"${JOBS:-2}" --target reference-webengine
tools/livekit/install.sh
(cd tests/host-e2e && [[ -d node_modules ]] || npm ci --no-audit --no-fund --loglevel=error)
(cd client && npm run build >/dev/null)
if [[ ${ENGINES:-} == *6.8* ]]; then
  # Qt 6.8 runs in the Debian 13 root, with its folders mounted.
  scripts/debian13.sh build
  scripts/debian13.sh exec cmake --build build-debian13/build -j"${JOBS:-2}" --target reference-webengine
  exec scripts/debian13.sh mounts bash -c 'cd client && exec npx vite-node ../bench/club/club.ts'
fi
cd client
npx vite-node ../bench/club/club.ts
