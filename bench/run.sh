#!/usr/bin/env bash
# Builds the reading benchmark in an optimised build folder (build-bench/) and runs it on the
# documents it generates (a 10 MB e-text, a 2 MB single paragraph and a 3 MB Chinese novel read with
# the CJK font), for every Rotate, with and without JustifyText. Extra arguments go to the benchmark (see bench/reading_bench.cpp), e.g.
#
#   bash bench/run.sh                       # everything
#   bash bench/run.sh --rotate 0 --justify 0 --doc mybook.txt
#
# Then bench/idle_cpu.sh measures the idle CPU of the real program's screens under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${LUMORA_JOBS:-2}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_TESTS=OFF -DLUMORA_BENCH=ON >/dev/null
cmake --build build-bench -j "$JOBS" --target reading_bench lumora >/dev/null
# Both parts run whatever the first found; the exit status is 0 only when every figure of both was
# measured and met its goal.
status=0
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy build-bench/bench/reading_bench "$@" || status=1
bash bench/idle_cpu.sh build-bench/lumora || status=1
[ "$status" = 0 ] || echo "bench/run.sh: a figure was NOT MET or NOT MEASURED (see above)"
exit "$status"
