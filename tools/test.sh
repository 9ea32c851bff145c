#!/usr/bin/env bash
# Installs what is missing, builds Lumora and runs every test twice: once in an optimised build
# (build/) and once in a build with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-sanitize/); then builds for 32-bit ARM and runs the test programs under emulation
# (build-armhf/, tools/cross.sh), and boots the ARM bundle on an emulated board
# (tools/device-boot.sh). Ends with one summary line, "lumora: N passed, M failed, K
# skipped", which counts test programs and checks (a GoogleTest program counts once, however many
# tests it holds), followed by one "skipped:" line for each of the K skipped programs with the
# tests in it that could not run and why; the exit status is 0 only when nothing failed.
# A test that cannot run here is skipped (a test program whose tests were skipped and none failed
# shows as "Skipped" in CTest). With CI=true, a test that lacks what tools/setup.sh installs fails
# instead; one that lacks what only the machine can give (root, /dev/fuse) stays a listed skip.
#
#   bash tools/test.sh
#
# Works without an X display (the end-to-end tests start their own virtual X server) and without
# standard input. LUMORA_JOBS sets the number of parallel compile jobs and of test programs run at
# once (default 2; the end-to-end scripts always run alone).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${LUMORA_JOBS:-2}
LOGS="$ROOT/build/test-logs"

START=$(date +%s)
TIMINGS=()
TOTAL_PASSED=0
TOTAL_FAILED=0
TOTAL_SKIPPED=0
FAILED_PASSES=()
SKIP_REASONS=()

# Runs a step, prints its heading, and notes how long it took.
step()
{
    local name=$1
    shift
    echo
    echo "=== $name"
    local begin
    begin=$(date +%s)
    if ! "$@"; then
        TIMINGS+=("$(printf '%-32s %4d s' "$name" $(($(date +%s) - begin)))")
        print_timings
        echo "test.sh: FAILED at: $name"
        TOTAL_FAILED=$((TOTAL_FAILED + 1))
        print_summary
        exit 1
    fi
    TIMINGS+=("$(printf '%-32s %4d s' "$name" $(($(date +%s) - begin)))")
}

# The last lines: the totals of test programs and checks, then each skipped program with the
# tests in it that were skipped and why.
print_summary()
{
    echo "lumora: $TOTAL_PASSED passed, $TOTAL_FAILED failed, $TOTAL_SKIPPED skipped (test programs and checks)"
    local reason
    for reason in ${SKIP_REASONS[@]+"${SKIP_REASONS[@]}"}; do
        echo "  $reason"
    done
}

# Adds a "skipped:" entry for every program that CTest reported as skipped in the log of a pass,
# with the "SKIPPED Suite.Test: reason" lines that program printed (from CTest's LastTest.log of the
# build folder), so that the summary lists exactly what its skipped count counts.
note_skipped_programs()
{
    local label=$1 ctestLog=$2 buildDir=$3 program details
    while IFS= read -r program; do
        [ -n "$program" ] || continue
        details=$(awk -v wanted="$program" '
            /^[0-9]+\/[0-9]+ Testing: / { current = $3 }
            /^SKIPPED / && current == wanted { sub(/^SKIPPED /, ""); print "      " $0 }' \
            "$buildDir/Testing/Temporary/LastTest.log" 2>/dev/null || true)
        SKIP_REASONS+=("skipped: $label $program${details:+$'\n'$details}")
    done < <(sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+) \((Skipped|Disabled)\)$/\1/p' "$ctestLog")
}

print_timings()
{
    echo
    echo "=== timings"
    local line
    for line in "${TIMINGS[@]}"; do
        echo "  $line"
    done
    echo "  $(printf '%-32s %4d s' total $(($(date +%s) - START)))"
    echo "  logs: $LOGS"
}

# Adds the counts a pass printed to the totals: its label, the status of its command, its passed
# and failed counts (both empty when it printed none, which counts as one failure), and its skipped
# count. A failed test or a failed command marks the pass as failed.
count_pass()
{
    local label=$1 status=$2 passed=$3 failed=$4 nothing=$5 skipped=${6:-0}
    if [ -z "$passed" ]; then
        echo "test.sh: $nothing" >&2
        FAILED_PASSES+=("$label")
        TOTAL_FAILED=$((TOTAL_FAILED + 1))
        return 0
    fi
    TOTAL_PASSED=$((TOTAL_PASSED + passed))
    TOTAL_FAILED=$((TOTAL_FAILED + failed))
    TOTAL_SKIPPED=$((TOTAL_SKIPPED + skipped))
    if [ "$failed" != 0 ] || [ "$status" != 0 ]; then
        FAILED_PASSES+=("$label")
    fi
}

# Runs CTest in a build folder and adds its counts to the totals. A failing test does not stop the
# script: the other pass still runs, and the summary tells.
run_ctest()
{
    local buildDir=$1 label=$2
    shift 2
    local log="$LOGS/ctest-$label.log"
    local status=0
    (cd "$buildDir" && ctest --output-on-failure --timeout 600 -j "$JOBS" "$@") 2>&1 | tee "$log" || status=$?
    local line failed= total= skipped
    line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
    if [ -n "$line" ]; then
        failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
        total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
    fi
    # CTest counts a skipped test among the passed ones in that line; it lists them apart, as
    # "  12 - name (Skipped)", and the test program's output names each skipped test and why.
    skipped=$(grep -cE '^[[:space:]]*[0-9]+ - [^ ]+ \((Skipped|Disabled)\)$' "$log" || true)
    note_skipped_programs "$label" "$log" "$buildDir"
    print_slowest "$label" "$log" 600
    count_pass "$label" "$status" "${total:+$((total - failed - skipped))}" "$failed" "CTest gave no result in $label" "$skipped"
    if [ "$total" = 0 ]; then
        echo "test.sh: no test ran in $label" >&2
        FAILED_PASSES+=("$label (no tests)")
        TOTAL_FAILED=$((TOTAL_FAILED + 1))
    fi
}

# Prints the slowest test programs of a pass from its CTest log, with the share of the timeout each
# used, so that the log shows how far every program stays from its timeout.
print_slowest()
{
    local label=$1 ctestLog=$2 timeout=$3
    echo
    echo "=== slowest test programs in $label (timeout $timeout s)"
    sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) [. ]*[^0-9]* ([0-9.]+) sec$/\2 \1/p' "$ctestLog" \
        | sort -rn | head -n 8 | while read -r seconds name; do
            printf '  %-36s %7.1f s  %3d%% of the timeout\n' "$name" "$seconds" \
                "$(awk -v s="$seconds" -v t="$timeout" 'BEGIN { printf "%d", 100 * s / t }')"
        done
}

configure()
{
    local buildDir=$1
    shift
    cmake -S "$ROOT" -B "$buildDir" "$@"
}

build()
{
    cmake --build "$1" -j "$JOBS"
}

mkdir -p "$LOGS"
step "setup (Debian packages)" bash tools/setup.sh
step "dependencies run one way" bash tools/check_layers.sh

# The program's headless drivers; the tests name them themselves, but nothing here may reach for a
# terminal or a sound card.
export SDL_AUDIODRIVER=dummy

# --- Pass 1: optimised build, all tests ------------------------------------------------------------
step "configure build/" configure "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_SANITIZE=OFF
step "compile build/" build "$ROOT/build"
step "tests in build/" run_ctest "$ROOT/build" release

# --- Pass 2: AddressSanitizer + UndefinedBehaviorSanitizer, all tests ---------------------------------
# The program and every test stop at the first error; leaks are reported at exit. The benchmarks
# are not built here: they measure the optimised build.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$ROOT/tools/sanitizer/lsan.supp:print_suppressions=0"
step "configure build-sanitize/" configure "$ROOT/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DLUMORA_SANITIZE=ON -DLUMORA_BENCH=OFF
step "compile build-sanitize/" build "$ROOT/build-sanitize"
step "tests in build-sanitize/" run_ctest "$ROOT/build-sanitize" sanitize
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

# --- Fuzzing ---------------------------------------------------------------------------------------
# A short run of every libFuzzer target in tools/fuzz/ (clang build with -DLUMORA_FUZZ=ON in
# build-fuzz/); LUMORA_FUZZ_SECONDS sets the time per target. Long runs: tools/fuzz/run.sh <seconds>.
FUZZ_SECONDS=${LUMORA_FUZZ_SECONDS:-20}
run_fuzz()
{
    if ! LUMORA_FUZZ_BUILD="$ROOT/build-fuzz" LUMORA_FUZZ_JOBS="$JOBS" bash tools/fuzz/run.sh "$FUZZ_SECONDS" 2>&1 \
        | tee "$LOGS/fuzz.log"; then
        FAILED_PASSES+=("fuzz")
        TOTAL_FAILED=$((TOTAL_FAILED + 1))
    fi
}
step "fuzz (${FUZZ_SECONDS} s per target)" run_fuzz
# ----------------------------------------------------------------------------------------------------

# --- Pass 3: 32-bit ARM under emulation -------------------------------------------------------------
# The program and the test programs built for the handheld's ARM processor (build-armhf/), every
# test program run under qemu-user-static, and the device bundle started from an empty folder
# (tools/cross.sh). LUMORA_CROSS names the architectures (default armhf; "armhf mipsel" adds MIPS,
# "" skips it).
CROSS_ARCHS=${LUMORA_CROSS-armhf}
run_cross()
{
    local arch=$1 log="$LOGS/cross-$1.log" status=0
    LUMORA_JOBS="$JOBS" bash tools/cross.sh "$arch" --test 2>&1 | tee "$log" || status=$?
    # "<arch>: N passed, M failed", or "<arch>: N passed, M failed, K skipped".
    local line passed= failed= skipped=0
    line=$(grep -E "^$arch: [0-9]+ passed, [0-9]+ failed(, [0-9]+ skipped)?$" "$log" | tail -n 1 || true)
    if [ -n "$line" ]; then
        passed=$(sed -E 's/.*: ([0-9]+) passed, ([0-9]+) failed.*/\1/' <<<"$line")
        failed=$(sed -E 's/.*: ([0-9]+) passed, ([0-9]+) failed.*/\2/' <<<"$line")
        [[ $line != *skipped ]] || skipped=$(sed -E 's/.*, ([0-9]+) skipped$/\1/' <<<"$line")
    fi
    note_skipped_programs "$arch" "$log" "$ROOT/build-$arch"
    print_slowest "$arch" "$log" 900
    count_pass "$arch" "$status" "$passed" "$failed" "the $arch build or its tests gave no result" "$skipped"
    # A build or bundle check that failed after its tests passed counts as one failure.
    if [ -n "$passed" ] && [ "$failed" = 0 ] && [ "$status" != 0 ]; then
        TOTAL_FAILED=$((TOTAL_FAILED + 1))
    fi
}
for arch in $CROSS_ARCHS; do
    step "$arch build and tests under qemu" run_cross "$arch"
done
# ----------------------------------------------------------------------------------------------------

# --- The bundle booted on an emulated ARM board ------------------------------------------------------
# tools/device-boot.sh boots the armhf bundle on qemu-system-arm's board with a 320x240 framebuffer
# and checks its screens against the desktop's, pixel for pixel. One check more in the totals; an
# emulator that cannot run here (status 3) is a listed skip, not a failure. Only when the armhf
# pass ran (LUMORA_BOOT=0 leaves it out).
run_boot()
{
    local status=0
    bash tools/device-boot.sh armhf 2>&1 | tee "$LOGS/device-boot.log" || status=${PIPESTATUS[0]}
    case $status in
        0) TOTAL_PASSED=$((TOTAL_PASSED + 1)) ;;
        3)
            TOTAL_SKIPPED=$((TOTAL_SKIPPED + 1))
            SKIP_REASONS+=("skipped: armhf device-boot
      $(grep -m 1 'the emulator cannot run' "$LOGS/device-boot.log" || echo 'the emulator cannot run here')")
            ;;
        *)
            FAILED_PASSES+=("device boot")
            TOTAL_FAILED=$((TOTAL_FAILED + 1))
            ;;
    esac
}
if [ "${LUMORA_BOOT:-1}" != 0 ] && [[ " $CROSS_ARCHS " == *" armhf "* ]]; then
    step "armhf bundle booted under qemu" run_boot
fi

print_timings
if [ ${#FAILED_PASSES[@]} -ne 0 ]; then
    echo "test.sh: FAILED in: ${FAILED_PASSES[*]}"
    print_summary
    exit 1
fi
echo "test.sh: everything passed (optimised and sanitizer builds${CROSS_ARCHS:+, $CROSS_ARCHS under emulation})"
print_summary
