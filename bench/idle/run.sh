#!/usr/bin/env bash
# Builds the program and the test tools, then measures the idle cost by state.
#   bench/idle/run.sh            (RUNS=n measurements of each state and focus, default 3; THREADS=1 lists
#                                 the busiest threads of each measurement)
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/build.sh
(cd tests/host-e2e && [[ -d node_modules ]] || npm ci --no-audit --no-fund --loglevel=error)
cd client
npx vite-node ../bench/idle/idle.ts
