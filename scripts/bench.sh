#!/usr/bin/env bash
# Builds a release and runs every benchmark of bench/ against an Xvfb of its own whose screen
# looks like a desktop in use (a noisy wallpaper, terminals full of text), then prints one
# table: each figure beside its peer from the same run, and their ratio. The benchmark
# programs run from copies in a scratch folder, so nothing is written in the build folder.
# RAVELO_BENCH_DISPLAY picks the display number; by default the first free one from 90.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh --with-tests

build=${RAVELO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVELO_BUILD_BENCH=ON
cmake --build "$build" --parallel "$(nproc)"

scratch=$(mktemp -d /tmp/ravelo-bench-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

display=${RAVELO_BENCH_DISPLAY:-}
if [ -z "$display" ]; then
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
fi
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
Xvfb "$display" -screen 0 1920x1080x24 -noreset -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
export DISPLAY="$display"

# The wallpaper: a photo-like fractal with fine noise, as the root window's background.
convert -seed 7 -size 1920x1080 plasma:fractal -attenuate 0.4 +noise Gaussian "$scratch/wallpaper.png"
# display sets the background and then ends with status 1 on a server without a window manager.
display -window root "$scratch/wallpaper.png" || true

# Terminals full of text: source listings and long directory listings.
terminal() {
  local geometry=$1; shift
  xterm -geometry "$geometry" -bg "#1e1e1e" -fg "#d0d0d0" -e sh -c "$*; exec sleep 100000" &
  pids+=($!)
}
terminal 120x48+30+30 "cat imaging/Pngcodec.cpp | head -60; ls -l /usr/lib/x86_64-linux-gnu | head -40"
terminal 100x40+760+90 "cat catalog/Catalogstrip.cpp"
terminal 90x30+300+560 "ls -lR /usr/share/doc | head -200"
terminal 80x50+1260+20 "cat scripts/deps.sh docs/ARCHITECTURE.md"
for _ in $(seq 1 100); do
  [ "$(xdotool search --onlyvisible --class xterm 2>/dev/null | wc -l)" -ge 4 ] && break
  sleep 0.1
done
sleep 1

# The PNG benchmarks code a grab of this screen besides their drawn picture.
import -window root "$scratch/screen.png"
export RAVELO_BENCH_SCREEN_FILE="$scratch/screen.png"

mkdir -p "$scratch/bench"
cp "$build"/bench/bench_* "$scratch/bench/"
export RAVELO_BENCH_SCREEN_READY=1
# The allocator keeps freed memory as the program does (app/main.cpp), for every program of
# the run, peers included.
export GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864
load=$(cut -d' ' -f1-3 /proc/loadavg)
# The report rows run each in a process of its own: Qt's PDF writer is fast or slow by what
# the allocator kept from the row before it.
own_process_rows="bench_output"
run() {  # program, output name, more arguments
  local program=$1 out=$2; shift 2
  (cd "$scratch" && "$program" --benchmark_out="$scratch/$out.json" --benchmark_out_format=json "$@" >&2) ||
    echo "$out failed" >&2
}
for program in "$scratch"/bench/bench_*; do
  name=$(basename "$program")
  echo "running $name" >&2
  if [[ " $own_process_rows " == *" $name "* ]]; then
    i=0
    for row in $("$program" --benchmark_list_tests); do
      run "$program" "$name-$((i++))" --benchmark_filter="^$row\$"
    done
  else
    run "$program" "$name"
  fi
done

echo "Benchmarks on $(nproc) cores, load average before the run: $load; the load column holds the"
echo "one-minute load average each figure met (its program's start, or the figure's own end)."
/usr/bin/python3 scripts/bench_table.py "$scratch"/bench_*.json
