#!/usr/bin/env bash
# Installs, builds and runs every test suite. Exits non-zero when any suite fails.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/setup.sh test || exit 1
BUILD_TESTING=ON scripts/build.sh || exit 1

passed=()
failed=()
suite() {
  local name=$1
  shift
  echo
  echo "=== $name ==="
  local started=$SECONDS
  if "$@"; then
    passed+=("$name")
    echo "=== $name: ok ($((SECONDS - started)) s) ==="
  else
    failed+=("$name")
    echo "=== $name: FAILED ($((SECONDS - started)) s) ==="
  fi
}
in_dir() { (cd "$root/$1" && shift && "$@"); }
has() { [[ -f $root/$1/package.json ]]; }

host_format() {
  git ls-files -z 'host/*.cpp' 'host/*.h' 'tests/*.cpp' 'tools/*.cpp' 'bench/*.cpp' |
    xargs -0 clang-format --dry-run --Werror
}
suite "host format" host_format
suite "host unit tests" ctest --test-dir build --output-on-failure -j2 -LE e2e
suite "host unit tests with sanitizers" scripts/test-sanitizers.sh unit
suite "host fuzz targets" scripts/test-sanitizers.sh fuzz
suite "host windows sources compile" cmake --build build --target windows-compile-check
suite "host Windows layer under Wine" scripts/test-windows.sh
# tsx strips types when the servers run, so their types are checked here.
has tools/club-server && suite "club server types" in_dir tools/club-server npm run typecheck
has tools/club-server && suite "club server" in_dir tools/club-server npm test
has tools/club-server && suite "club server format" in_dir tools/club-server npm run format:check
has tools/media-server && suite "media server types" in_dir tools/media-server npm run typecheck
has tools/media-server && suite "media server" in_dir tools/media-server npm test
has tools/media-server && suite "media server format" in_dir tools/media-server npm run format:check
suite "client types" in_dir client npm run typecheck
suite "client unit tests" in_dir client npm test
if [[ -d client/e2e ]]; then
  suite "client in the browser" in_dir client npm run e2e
  # The voice suites again on the real LiveKit server (the client was built by the suite before).
  suite "client voice in the browser, real LiveKit server" in_dir client npx vitest run --config e2e/vitest.livekit.config.ts
fi
has tests/host-e2e && suite "host under Xvfb" in_dir tests/host-e2e npm test
has tests/host-e2e && suite "Debian package" node --test --test-timeout=1800000 tests/package/


# Debian 13 (Qt 6.8, Chromium 122) in a root of its own (scripts/debian13.sh): the host built there against its
# Qt with the client built above, its unit tests, the program's suites that its engine changes, and its package.
debian13_suites=(shell commands client ptt-overlay overlay-wm voice screenshare screen-picker audio-output output-device
  crash lockdown shutdown)
debian13_program() {
  # A local loop variable: suite's own "name" is visible here (bash's dynamic scope) and must keep its value.
  local files=() file
  for file in "${debian13_suites[@]}"; do files+=("tests/$file.test.mjs"); done
  scripts/debian13.sh exec bash -c 'cd tests/host-e2e && VERIV_BUILD_DIR="$1" exec node --test --test-concurrency=1 \
    --test-timeout=180000 "${@:2}"' - "$root/build-debian13/build" "${files[@]}"
}
suite "Debian 13 root" scripts/debian13.sh root
suite "Debian 13 host build" scripts/debian13.sh build
suite "Debian 13 host unit tests" scripts/debian13.sh exec ctest --test-dir build-debian13/build --output-on-failure -j2 -LE e2e
has tests/host-e2e && suite "Debian 13 program under Xvfb" debian13_program
has tests/host-e2e && suite "Debian 13 package" scripts/debian13.sh exec env VERIV_PACKAGE_BUILD=build-debian13/package \
  node --test --test-timeout=1800000 tests/package/package.test.mjs

echo
echo "suites passed: ${passed[*]:-none}"
echo "suites failed: ${failed[*]:-none}"
((${#failed[@]} == 0))
