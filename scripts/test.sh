#!/usr/bin/env bash
# Installs what the tests need, builds everything twice (a release build, and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test in both. The X11 tests
# run against an Xvfb server that this script starts on a free display and stops at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh --with-tests

build=${RAVELO_BUILD_DIR:-build}
asan_build=${RAVELO_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)"
cmake -S . -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELO_SANITIZE=ON \
  -DRAVELO_BUILD_BENCH=OFF
cmake --build "$asan_build" --parallel "$(nproc)"

display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }

Xvfb "$display" -screen 0 1280x1024x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT
# A busy machine may take seconds to start the server.
for _ in $(seq 1 600); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb $display ended at start" >&2; exit 1; }
  sleep 0.1
done
[ -e "/tmp/.X11-unix/X${display#:}" ] || { echo "Xvfb $display did not start within a minute" >&2; exit 1; }
export DISPLAY="$display"

ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
ASAN_OPTIONS=abort_on_error=1 LSAN_OPTIONS=suppressions="$PWD/tests/support/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$asan_build" --output-on-failure --parallel "$(nproc)" --timeout 600
