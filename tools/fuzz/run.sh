#!/bin/bash
# Builds the fuzz targets with clang and runs each of them, two at a time, for the given number
# of seconds (default 60). A target that finds a crash, a hang, a leak or undefined
# behaviour stops, leaves the input that shows it in the build folder's artifacts/<target>/, and
# makes the script fail at the end.
#
#   tools/fuzz/run.sh [seconds-per-target] [target...]
#
# Environment: LUMORA_FUZZ_BUILD (build folder, default build-fuzz in the repository),
# LUMORA_FUZZ_JOBS (parallel compile jobs, default 2), LUMORA_FUZZ_KEEP_GOING=1 (a long run goes
# on after a finding, in libFuzzer's fork mode, and collects every finding in artifacts/),
# LUMORA_FUZZ_PARALLEL (targets run at once, default 2).
set -uo pipefail

seconds=${1:-60}
shift || true
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${LUMORA_FUZZ_BUILD:-$root/build-fuzz}
all_targets=(config language cleanup pages archive place editor_pages)
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DLUMORA_FUZZ=ON -DLUMORA_TESTS=OFF -DLUMORA_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"${LUMORA_FUZZ_JOBS:-2}" --target "${targets[@]/#/fuzz_}" || exit 1

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# Runs one target for the given time and writes what it found to its report file; the report
# ends with the line "FAILED" when the target failed or left an input behind.
run_target()
{
    local target=$1 report=$2
    # The corpus grows in the build folder; the seeds in the repository stay as they are.
    local work="$build/corpus/$target"
    local artifacts="$build/artifacts/$target"
    rm -rf "$artifacts"
    mkdir -p "$work" "$artifacts"
    local log="$build/fuzz_$target.log"
    # Page composition wraps every line it is given; long inputs mostly make it slow.
    local max_len=65536
    [ "$target" = pages ] && max_len=8192
    local keep_going=()
    if [ "${LUMORA_FUZZ_KEEP_GOING:-0}" = 1 ]; then
        keep_going=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
    fi
    "$build/tools/fuzz/fuzz_$target" "$work" "$root/tools/fuzz/corpus/$target" "${keep_going[@]}" \
        -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len="$max_len" \
        -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        </dev/null >"$log" 2>&1
    local status=$?
    {
        echo "== fuzz_$target for ${seconds}s (log: $log)"
        grep -E '^(Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" | sed 's/^/   /'
        grep -E 'cov: [0-9]+' "$log" | tail -1 | sed 's/^/   /'
        if [ $status -ne 0 ] || ls "$artifacts" | grep -q .; then
            echo "   FAILED (status $status): see $log and $artifacts/"
            grep -E 'ERROR|SUMMARY|runtime error' "$log" | head -5 | sed 's/^/   /'
            echo FAILED
        fi
    } >"$report"
}

# The targets run side by side, as many at once as LUMORA_FUZZ_PARALLEL says (default 2, one per
# core of the machines the tests run on); each report is printed when its target is done.
parallel=${LUMORA_FUZZ_PARALLEL:-2}
reports="$build/reports"
rm -rf "$reports"
mkdir -p "$reports"
running=0
for target in "${targets[@]}"; do
    if [ "$running" -ge "$parallel" ]; then
        wait -n
        running=$((running - 1))
    fi
    run_target "$target" "$reports/$target" &
    running=$((running + 1))
done
wait
failed=()
for target in "${targets[@]}"; do
    cat "$reports/$target"
    if [ "$(tail -n 1 "$reports/$target")" = FAILED ]; then
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzz targets with findings: ${failed[*]}"
    exit 1
fi
echo "All fuzz targets ran ${seconds}s without a finding."
