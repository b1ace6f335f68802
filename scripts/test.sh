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

source scripts/xvfb.sh

ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300
ASAN_OPTIONS=abort_on_error=1 LSAN_OPTIONS=suppressions="$PWD/tests/support/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$asan_build" --output-on-failure --parallel "$(nproc)" --timeout 600
