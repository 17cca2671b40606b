#!/usr/bin/env bash
# Builds the program and the test tools, then measures the idle cost by state.
#   bench/idle/run.sh            (RUNS=n rounds, default 3; THREADS=1 lists the busiest threads of each
#                                 measurement; ENGINES="6.4 6.8" measures Qt 6.4 here, then Qt 6.8 in the
#                                 Debian 13 root; PROGRAMS="a=/path,b=/path[@root]" other builds instead;
#                                 SOUND=fake without PulseAudio; MUMBLE=0 without the reference)
set -euo pipefail
cd "$(dirname "$0")/../.."
if [[ ${SOUND:-} != fake ]] && ! command -v pulseaudio >/dev/null; then
  echo "bench/idle: the sound path needs PulseAudio (apt-get install pulseaudio pulseaudio-utils);" \
    "SOUND=fake measures with the web engine's fake devices instead" >&2
  exit 1
fi
if [[ ${MUMBLE:-1} != 0 ]] && ! command -v mumble >/dev/null; then
  echo "bench/idle: no Mumble to compare with (apt-get install mumble mumble-server); measuring without it" >&2
fi
scripts/build.sh
(cd tests/host-e2e && [[ -d node_modules ]] || npm ci --no-audit --no-fund --loglevel=error)
if [[ ${ENGINES:-} == *6.8* || ${PROGRAMS:-} == *@* ]]; then
  # Qt 6.8 runs in the Debian 13 root, with its folders mounted.
  [[ ${PROGRAMS:-} == *@* ]] || scripts/debian13.sh build
  exec scripts/debian13.sh mounts bash -c 'cd client && exec npx vite-node ../bench/idle/idle.ts'
fi
cd client
npx vite-node ../bench/idle/idle.ts
