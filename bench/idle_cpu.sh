#!/usr/bin/env bash
# Idle CPU of the real program: starts lumora in a private virtual X server (Xvfb, SDL's dummy
# audio driver), brings it to one screen after another with xdotool, lets each screen settle, and
# then measures for a few seconds how much processor time the whole process (every thread) takes
# while nothing is pressed: fields 14 and 15 of /proc/PID/stat (user and system time, in clock
# ticks). The figure is the share of one core; the goal is at most 2 %. Over the same seconds it
# counts the wake-ups of every thread: the voluntary and involuntary context switches in
# /proc/PID/task/*/status, a second; the goal is at most 5 a second.
#
#   bash bench/idle_cpu.sh <lumora binary> [seconds per screen, default 5]
#
# Screens, in this order: the reading view of the sample story, the main menu over it, the player
# view (stopped, then playing a file through a stand-in player that only sleeps), the file browser
# and the settings editor; then, in a second run, the reading view of a 2 MB single paragraph once
# its working ahead is done. Each run is ended with SIGTERM, which must end it with status 0.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
LUMORA=${1:-}
SECONDS_PER_SCREEN=${2:-5}
GOAL_PERCENT=2
GOAL_WAKEUPS=5
[ -n "$LUMORA" ] && [ -x "$LUMORA" ] || { echo "usage: $0 <lumora binary> [seconds per screen]" >&2; exit 2; }

# The end-to-end harness starts the X server, prepares the working folder and presses the keys.
set -- "$LUMORA" "$ROOT"
source "$ROOT/tests/e2e/lib.sh"
e2e_init "$@"

CLOCK_TICKS=$(getconf CLK_TCK)
FAILED=0

# User plus system time of the program so far, in clock ticks; fails when the program's figures
# cannot be read.
cpu_ticks()
{
    local ticks
    ticks=$(awk '{ print $14 + $15 }' "/proc/${E2E_PID:-none}/stat" 2>/dev/null) || return 1
    [[ $ticks =~ ^[0-9]+$ ]] || return 1
    echo "$ticks"
}

# A screen whose figure could not be measured: its line says so and why, and the run fails.
not_measured()
{
    printf '  %-24s NOT MEASURED (%s)\n' "$1" "$2"
    FAILED=1
}

# Lets the screen settle for a second (or $2 seconds), then measures for SECONDS_PER_SCREEN seconds and prints
# one line: the screen's name, the share of a core, the wake-ups a second, and whether both meet
# their goals.
measure()
{
    local name=$1
    sleep "${2:-1}"
    local before after start end switchesBefore switchesAfter
    e2e_running && before=$(cpu_ticks) && switchesBefore=$(e2e_context_switches) \
        || { not_measured "$name" "lumora ended before the measurement"; return; }
    start=$(date +%s%N)
    sleep "$SECONDS_PER_SCREEN"
    after=$(cpu_ticks) || { not_measured "$name" "/proc/$E2E_PID/stat could not be read at the end"; return; }
    switchesAfter=$(e2e_context_switches) || { not_measured "$name" "/proc/$E2E_PID/task could not be read at the end"; return; }
    end=$(date +%s%N)
    # The figures of a program that ended meanwhile would be those of its last moments.
    e2e_running || { not_measured "$name" "lumora ended during the measurement"; return; }
    awk -v name="$name" -v ticks=$((after - before)) -v hz="$CLOCK_TICKS" -v ns=$((end - start)) \
        -v goal="$GOAL_PERCENT" -v switches=$((switchesAfter - switchesBefore)) -v wakeGoal="$GOAL_WAKEUPS" 'BEGIN {
            percent = 100 * ticks / hz / (ns / 1e9)
            rate = switches / (ns / 1e9)
            met = percent <= goal && rate <= wakeGoal
            printf "  %-24s %6.1f %% of a core  (%d ticks in %.1f s)  %5.1f wake-ups/s  %s\n", name, percent, ticks,
                ns / 1e9, rate, met ? "met" : "NOT MET"
            exit met ? 0 : 1
        }' || FAILED=1
}

e2e_start_xvfb
e2e_make_workdir CurrentFile=library/story.txt DocBase=library AudioBase="$E2E_WORK/music" Player=12
e2e_copy_library
mkdir -p "$E2E_WORK/music"
: >"$E2E_WORK/music/a.ogg"
: >"$E2E_WORK/music/b.mp3"
# The stand-in player holds the control pipe open and sleeps until it is ended.
cat >"$E2E_WORK/player.sh" <<'EOF'
#!/bin/sh
for a in "$@"; do case "$a" in file=*) exec 3<> "${a#file=}" ;; esac; done
exec sleep 3600
EOF
chmod +x "$E2E_WORK/player.sh"

e2e_start_lumora LUMORA_PLAYER="$E2E_WORK/player.sh" LUMORA_FIFO="$E2E_WORK/fifo" LUMORA_MIXER="$E2E_WORK/no-mixer"
e2e_wait_window
e2e_wait_frame "$E2E_WORK/reading.png"
e2e_wait_still "$E2E_WORK/reading.png" || e2e_fail "the reading view never settled"

echo "Idle CPU and wake-ups of lumora's screens ($SECONDS_PER_SCREEN s each, goals <= $GOAL_PERCENT % of a core and <= $GOAL_WAKEUPS wake-ups a second; load average $(cut -d' ' -f1-3 /proc/loadavg)):"
measure "reading view"
e2e_step Escape
measure "main menu"
e2e_step Return Control_L
measure "player view, stopped"
e2e_step Alt_L
measure "player view, playing"
e2e_step Right Right Alt_L Return
# Leaving the document (Exit) opens the file browser on DocBase.
e2e_step Return
measure "file browser"
e2e_step Escape Right Alt_L
measure "settings editor"

end_with_sigterm()
{
    kill -TERM "$E2E_PID"
    e2e_wait_exit 10 || e2e_fail "lumora was still running 10 s after SIGTERM"
    echo "  SIGTERM ended lumora with status $E2E_STATUS"
    [ "$E2E_STATUS" = 0 ] || FAILED=1
}
end_with_sigterm

# A 2 MB single paragraph: after opening it the reading view works ahead for a while (the row
# breaks of the whole paragraph); once that is done it waits like any other screen.
yes "A sentence of a paragraph that never ends, read on a small screen, one row at a time." \
    | tr -d '\n' | head -c 2000000 >"$E2E_WORK/library/paragraph.txt"
e2e_config_set "$E2E_WORK/lumora.cfg" CurrentFile library/paragraph.txt
e2e_start_lumora LUMORA_PLAYER="$E2E_WORK/player.sh" LUMORA_FIFO="$E2E_WORK/fifo" LUMORA_MIXER="$E2E_WORK/no-mixer"
e2e_wait_window
e2e_wait_frame "$E2E_WORK/paragraph.png"
measure "reading, 2 MB paragraph" 3
end_with_sigterm
[ "$FAILED" = 0 ] || echo "idle CPU and wake-ups: a screen's figure was NOT MET or NOT MEASURED"
exit $FAILED
