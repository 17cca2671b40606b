#!/usr/bin/env bash
# Installs, builds and runs the whole system on this PC: the development club server and media server on
# loopback, then the program. Without a display it runs under a virtual one and saves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh run
# Running needs no test tools: a first build leaves them out; a build folder set up for tests keeps them.
[[ -f build/CMakeCache.txt ]] || export BUILD_TESTING=OFF
scripts/build.sh

logs=$root/out/run
mkdir -p "$logs"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# The real LiveKit server when scripts/setup.sh test has installed it, else our development media server.
# One node process each (npm start would leave its child running when stopped).
if [[ -x build-livekit/bin/livekit-server && $(<build-livekit/bin/release) == $(<tools/livekit/RELEASE) ]]; then
  media="the real LiveKit server $(<tools/livekit/RELEASE)"
  (cd tools/club-server && exec node --import tsx ../livekit/main.mjs --host 127.0.0.1 --port 7880) \
    >"$logs/media-server.log" 2>&1 &
  pids+=($!)
elif [[ -f tools/media-server/package.json ]]; then
  media="the development media server (tools/media-server; scripts/setup.sh test installs the real one where Go 1.26 is)"
  (cd tools/media-server && exec node --import tsx src/main.ts --host 127.0.0.1 --port 7880) >"$logs/media-server.log" 2>&1 &
  pids+=($!)
fi
echo "[run] media server: ${media:-none}"
if [[ -f tools/club-server/package.json ]]; then
  (cd tools/club-server && exec node --import tsx src/main.ts --host 127.0.0.1 --port 3003 --media-url ws://127.0.0.1:7880) \
    >"$logs/club-server.log" 2>&1 &
  pids+=($!)
fi
# Give the servers a moment so the client's first discovery probe finds the club server.
for _ in $(seq 50); do
  curl -fsS http://127.0.0.1:3003/info >/dev/null 2>&1 && break
  sleep 0.2
done

program=$root/build/velmora-vede-veriv
# The web engine refuses to run its sandbox as root; a trial run as root (a fresh machine) goes without it.
[[ $(id -u) == 0 ]] && export QTWEBENGINE_DISABLE_SANDBOX=1
if [[ -n ${DISPLAY:-} ]]; then
  echo "[run] development servers: club http://127.0.0.1:3003, media ws://127.0.0.1:7880 (logs in $logs)"
  "$program"
  exit $?
fi

display=:${VERIV_DISPLAY:-97}
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$logs/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
trayer --edge bottom --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
pids+=($!)
# A private settings home so a trial run never touches the user's own.
export HOME=$logs/home XDG_CONFIG_HOME=$logs/home/.config XDG_DATA_HOME=$logs/home/.local/share XDG_RUNTIME_DIR=$logs/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Provision the local development club server, as a club would for its PCs.
provisioning="$XDG_DATA_HOME/com.velmora.veriv.desktop-local/Velmora Vede"
mkdir -p "$provisioning"
printf '{"serverUrl":"http://127.0.0.1:3003","livekitUrl":"ws://127.0.0.1:7880","vedeName":"Velmora Club"}\n' \
  >"$provisioning/config.json"
"$program" >"$logs/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

shot=$root/out/screenshot.png
rm -f "$shot"
# Says why there is no screenshot, with the end of the program's log, and fails.
no_screenshot() {
  echo "[run] $1; no screenshot taken. The end of $logs/program.log:" >&2
  tail -n 20 "$logs/program.log" >&2
  exit 1
}
window=""
for _ in $(seq 150); do
  kill -0 "$program_pid" 2>/dev/null || no_screenshot "the program ended before its window appeared"
  window=$(xdotool search --onlyvisible --pid "$program_pid" --name '^Velmora' 2>/dev/null | head -n1 || true)
  [[ -n $window ]] && break
  sleep 0.2
done
[[ -n $window ]] || no_screenshot "no window of the program appeared within 30 s"
sleep "${VERIV_SCREENSHOT_DELAY:-6}"
kill -0 "$program_pid" 2>/dev/null || no_screenshot "the program ended while its window was shown"
import -window "$window" "$shot" || no_screenshot "the window could not be captured"
echo "[run] screenshot of the main window: $shot"
kill "$program_pid" 2>/dev/null || true
