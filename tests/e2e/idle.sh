# A page at rest costs (almost) no wake-ups, and a press after a long rest is still answered: the
# program waits for the X server's connection instead of looking at the keys in short steps. Over
# four seconds of rest every thread of the program together gives up the processor at most five
# times a second (a loop that looked every 8 ms did so over a hundred times); then, after more
# than three seconds without a key, a tap of the page-down key turns the page.

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

e2e_start_xvfb
e2e_make_workdir CurrentFile=library/story.txt
e2e_copy_library

e2e_start_lumora
e2e_wait_window
shot="$E2E_WORK/first.png"
e2e_wait_frame "$shot"
e2e_wait_still "$shot" || e2e_fail "the first page did not settle"
sleep 1

REST_SECONDS=4
GOAL_PER_SECOND=5
before=$(e2e_context_switches) || e2e_fail "the program's context switches cannot be read"
sleep "$REST_SECONDS"
after=$(e2e_context_switches) || e2e_fail "the program's context switches cannot be read"
e2e_running || e2e_fail "lumora ended while the page rested"
woken=$((after - before))
e2e_log "$woken context switches in $REST_SECONDS s of rest"
[ "$woken" -le $((REST_SECONDS * GOAL_PER_SECOND)) ] \
    || e2e_fail "$woken context switches in $REST_SECONDS s of rest: more than $GOAL_PER_SECOND a second"

e2e_step Shift_L
e2e_running || e2e_fail "lumora ended after the page turn"
e2e_pass "a resting page woke $woken times in $REST_SECONDS s, and a tap after the rest turned the page"
