#!/usr/bin/env bash
# Builds the program and the test tools, then runs the club-size benchmark (see README.md).
#   bench/club/run.sh    (RUNS=n, default 3; SIZES=2,4,8,12,16; SERVERS=ours,livekit; PARTS=room,state)
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/build.sh
tools/livekit/install.sh
(cd tests/host-e2e && [[ -d node_modules ]] || npm ci --no-audit --no-fund --loglevel=error)
cd client
npm run build >/dev/null
npx vite-node ../bench/club/club.ts
