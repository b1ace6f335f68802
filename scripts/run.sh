#!/usr/bin/env bash
# Installs what the programs need, builds a release and starts Ravelo.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

build=${RAVELO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVELO_BUILD_TESTS=OFF -DRAVELO_BUILD_BENCH=OFF
cmake --build "$build" --parallel "$(nproc)" --target Ravelo Quembi

if [ -z "${DISPLAY:-}" ]; then
  cat >&2 <<MSG
Ravelo is built in $build/bin, but there is no X display to show it on (DISPLAY is not set).
Start it from a desktop session, or over SSH with X forwarding (ssh -X), or on a virtual
display (Debian package xvfb):  xvfb-run -a $build/bin/Ravelo
MSG
  exit 1
fi
exec "$build/bin/Ravelo"
