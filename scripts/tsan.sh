#!/usr/bin/env bash
# Builds everything but the benchmarks with ThreadSanitizer (build-tsan/, the CMake option
# RAVELO_TSAN) and runs the tests of the folders whose code starts threads. The first race,
# lock-order inversion or misuse of a lock that it reports fails the test that ran into it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh --with-tests

# Progress jobs, the shared pool, async chains, threads of their own, the stitcher's copier,
# blocking calls to the GUI thread: every folder with any of them, or with tests that start threads.
folders=(foundation tables platform imaging catalog capture capture_headless renderers designer output webcapture)

build=${RAVELO_TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVELO_TSAN=ON -DRAVELO_BUILD_BENCH=OFF
# Whole, like the other builds: the tests read data that other targets put in place.
cmake --build "$build" --parallel "$(nproc)"

source scripts/xvfb.sh

labels="^($(IFS='|'; echo "${folders[*]}"))\$"
# Qt and the other system libraries are not instrumented: ThreadSanitizer sees neither their
# accesses nor their locks, so what they allocate, copy and free through its interceptors is not
# checked either (ignore_noninstrumented_modules); tests/support/tsan.supp holds what they still
# report among themselves. A kernel that maps with more random bits than this ThreadSanitizer
# knows makes it stop with "unexpected memory mapping": the tests run without address
# randomisation.
# The kill tests run a writer in a forked child of a process that already has threads, and Qt
# WebEngine forks its helpers the same way: the children go on (die_after_fork=0).
# The tests that send mail are left out: the mail library resolves the server's name with
# getaddrinfo_a, whose worker threads glibc starts unseen by ThreadSanitizer, which then fails
# on their first allocation.
without_mail='^(SendMailTest|MailQueue|MailQueueClose)\.'
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 ignore_noninstrumented_modules=1 suppressions=$PWD/tests/support/tsan.supp" \
  setarch "$(uname -m)" -R \
  ctest --test-dir "$build" --label-regex "$labels" --exclude-regex "$without_mail" --output-on-failure \
  --parallel "$(nproc)" --timeout 900
