# SIGTERM (a handheld's power-off), SIGHUP (a closed terminal), SIGINT and the window's close
# button end the real program as "Quit" does, in a process of its own: while music plays in the
# player view, in the reading view and in the settings editor, and while a large document loads.
# What tells the orderly shutdown from an exit at once is what only the shutdown does: exit status
# 0, the real player (mplayer) ended and reaped by the program itself, the place of the page shown
# and lumora.cfg as they were stored, and, for a signal during loading, the loaded document shown
# and its place stored. The program runs under tests/e2e/orphan_reaper.py, which adopts whatever
# the program leaves behind when it ends, so a player left running, or killed by the kernel as its
# parent went, is seen.

source "$(dirname "$0")/lib.sh"
e2e_init "$@"
set -u

command -v python3 >/dev/null || e2e_fail "python3 is missing (run tools/setup.sh)"
command -v mplayer >/dev/null || e2e_fail "mplayer is missing (run tools/setup.sh)"
e2e_start_xvfb

# Sends the window the message a window manager's close button sends (WM_DELETE_WINDOW), through
# the X library itself: there is no window manager here, and xdotool can only destroy windows.
close_window()
{
    python3 - "$1" <<'EOF' || e2e_fail "could not send the close message"
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
window = int(sys.argv[1])
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
if not x.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
    sys.exit(1)
x.XFlush(display)
x.XCloseDisplay(display)
EOF
}

# A digest of the files that must survive: lumora.cfg and every place file.
stored_state()
{
    (cd "$E2E_WORK" && md5sum lumora.cfg $(find library -name '*.tlb' | sort) 2>/dev/null)
}

REAPER_LOG="$E2E_WORK/reaper.log"
PLAYER="$(command -v mplayer) -ao null -vo null -nolirc -really-quiet"

# Starts lumora under the reaper and waits for its first page; LUMORA_PID is the program itself
# (E2E_PID is the reaper, which passes signals on).
start_lumora()
{
    : >"$REAPER_LOG"
    E2E_LAUNCHER=(python3 "$E2E_SOURCE/tests/e2e/orphan_reaper.py" "$REAPER_LOG")
    e2e_start_lumora LUMORA_PLAYER="$PLAYER" LUMORA_FIFO="$E2E_WORK/fifo" LUMORA_MIXER="$E2E_WORK/no-mixer" "$@"
    unset E2E_LAUNCHER
    e2e_wait_file_contains "$REAPER_LOG" "program" || e2e_fail "the reaper did not start lumora"
    LUMORA_PID=$(sed -n 's/^program //p' "$REAPER_LOG")
    e2e_wait_window
}

# Opens the player view from the page shown (A-Key) and plays the first entry: a playlist of a
# minute of silence, played by the real player. PLAYER_PID is the player, a child of lumora.
play_music()
{
    e2e_wait_frame "$E2E_WORK/page.png"
    e2e_wait_still "$E2E_WORK/page.png" || e2e_fail "the page never settled"
    e2e_tap Control_L
    e2e_tap Alt_L
    local waited=0
    PLAYER_PID=
    while [ -z "$PLAYER_PID" ]; do
        [ "$waited" -lt 100 ] || e2e_fail "the player did not start"
        sleep 0.1
        waited=$((waited + 1))
        PLAYER_PID=$(pgrep -P "$LUMORA_PID" -x mplayer | head -n 1)
    done
}

# Asks lumora to end ($1: TERM, INT, HUP or close) and expects the orderly shutdown within $2
# seconds: status 0, the stored files as they were, the player (if one plays) ended and reaped
# by lumora itself, and no memory errors.
expect_orderly_end()
{
    local how=$1 limit=$2 label=$3 before
    before=$(stored_state)
    case $how in
        TERM | INT | HUP) kill -"$how" "$E2E_PID" ;;
        close) close_window "$E2E_WID" ;;
    esac
    e2e_wait_exit "$limit" || e2e_fail "$label: still running $limit s after $how"
    [ "$E2E_STATUS" = 0 ] || e2e_fail "$label: exit status $E2E_STATUS after $how, not 0"
    if grep '^orphan' "$REAPER_LOG" >&2; then
        e2e_fail "$label: lumora left a process behind after $how (no orderly shutdown ended and reaped it)"
    fi
    if [ -n "${PLAYER_PID:-}" ] && kill -0 "$PLAYER_PID" 2>/dev/null; then
        e2e_fail "$label: the player $PLAYER_PID outlived lumora"
    fi
    [ "$(stored_state)" = "$before" ] || e2e_fail "$label: lumora.cfg or a place file changed after $how"
    if grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$E2E_WORK/lumora.stderr" >&2; then
        e2e_fail "$label: memory errors at shutdown"
    fi
    e2e_log "$label: $how ended lumora in order (status 0, player reaped, files kept)"
}

# The player view on a button of its own (A-Key): the default chord shares Vol-Up, whose key delay
# would hold the chord back when Vol-Up is seen alone first.
e2e_make_workdir CurrentFile=library/story.txt DocBase=library AudioBase="$E2E_WORK/music" Player=12
e2e_copy_library
mkdir -p "$E2E_WORK/music"
python3 - "$E2E_WORK/music/silence.wav" <<'EOF2'
import sys, wave
out = wave.open(sys.argv[1], "wb")
out.setnchannels(1)
out.setsampwidth(1)
out.setframerate(8000)
out.writeframes(bytes([128]) * 8000 * 60)
out.close()
EOF2
echo "$E2E_WORK/music/silence.wav" >"$E2E_WORK/music/silence.m3u"

for signal in TERM INT HUP; do
    # Music playing, the player view shown.
    start_lumora
    play_music
    expect_orderly_end "$signal" 10 "music, $signal"

    # Reading, one page on, the music playing: the place of that page is stored and stays.
    start_lumora
    play_music
    e2e_tap Return
    e2e_step Shift_L
    e2e_wait_still "$E2E_WORK/reading.png" || true
    [ "$(stat -c %s "$E2E_WORK/library/story.tlb")" = 8 ] || e2e_fail "reading: no place stored"
    expect_orderly_end "$signal" 10 "reading, $signal"

    # The settings editor, a setting highlighted, the music playing: lumora.cfg keeps its bytes.
    start_lumora
    play_music
    e2e_tap Return
    e2e_step Escape Right Alt_L
    e2e_step Right
    expect_orderly_end "$signal" 10 "settings editor, $signal"
done

# The window's close button in the settings editor, the music playing.
start_lumora
play_music
e2e_tap Return
e2e_step Escape Right Alt_L
expect_orderly_end close 10 "settings editor, close button"
PLAYER_PID=

# The browser, under `timeout`, as a power-off script would end it: SIGTERM after 3 s, to the
# program and again to its process group.
e2e_config_set "$E2E_WORK/lumora.cfg" CurrentFile ""
before=$(stored_state)
status=0
(cd "$E2E_WORK" && SDL_AUDIODRIVER=dummy SDL_VIDEO_X11_WMCLASS=lumora timeout --preserve-status -k 30 3 "$E2E_LUMORA") \
    >"$E2E_WORK/lumora.stdout" 2>"$E2E_WORK/lumora.stderr" </dev/null || status=$?
[ "$status" = 0 ] || e2e_fail "browser: timeout's SIGTERM gave status $status, not 0"
[ "$(stored_state)" = "$before" ] || e2e_fail "browser: lumora.cfg or a place file changed"
e2e_log "browser: timeout's SIGTERM ended lumora with status 0"

# A large document, each signal while it loads: the load finishes, the first page is shown and
# its place stored (an exit at once would leave no place file), and the program ends.
yes "A line of a large document that takes a moment to load, long enough to wrap once or twice." \
    | head -c 12000000 >"$E2E_WORK/library/large.txt"
e2e_config_set "$E2E_WORK/lumora.cfg" CurrentFile library/large.txt
for signal in TERM INT HUP; do
    rm -f "$E2E_WORK/library/large.tlb"
    start_lumora
    sleep 0.2
    [ ! -e "$E2E_WORK/library/large.tlb" ] || e2e_log "loading, $signal: the load had ended before the signal"
    kill -"$signal" "$E2E_PID"
    e2e_wait_exit 120 || e2e_fail "loading: still running 120 s after $signal"
    [ "$E2E_STATUS" = 0 ] || e2e_fail "loading: exit status $E2E_STATUS after $signal, not 0"
    ! grep '^orphan' "$REAPER_LOG" >&2 || e2e_fail "loading: lumora left a process behind after $signal"
    grep -qx 'CurrentFile="library/large.txt"' "$E2E_WORK/lumora.cfg" || e2e_fail "loading: lumora.cfg changed"
    [ -e "$E2E_WORK/library/large.tlb" ] || e2e_fail "loading, $signal: no place stored (the load was cut short)"
    [ "$(od -An -tx1 "$E2E_WORK/library/large.tlb" | tr -d ' \n')" = 0000000000000000 ] \
        || e2e_fail "loading, $signal: the place is not the first page's"
    e2e_log "loading: $signal ended lumora in order after the load (status 0, first page's place stored)"
done

# SIGTERM while the screen is still being set up (on a handheld that takes seconds): strace holds
# every connection the program makes back by 1.5 s, the one to the X server included, so the
# signal falls before the window exists. It must already be caught then, and end the program as
# "Quit" does, with status 0, not by the signal (143).
command -v strace >/dev/null || e2e_fail "strace is missing (run tools/setup.sh)"
e2e_config_set "$E2E_WORK/lumora.cfg" CurrentFile library/story.txt
before=$(stored_state)
# (LeakSanitizer cannot work in a traced process: in the sanitizer build it is off for this run.)
(cd "$E2E_WORK" && SDL_AUDIODRIVER=dummy SDL_VIDEO_X11_WMCLASS=lumora ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" \
    exec strace -f -o /dev/null -e inject=connect:delay_enter=1500000 "$E2E_LUMORA") \
    >"$E2E_WORK/lumora.stdout" 2>"$E2E_WORK/lumora.stderr" </dev/null &
TRACER=$!
caught=
for _ in $(seq 200); do
    LUMORA_PID=$(pgrep -P "$TRACER" | head -n 1)
    if [ -n "$LUMORA_PID" ] && [ "$(readlink "/proc/$LUMORA_PID/exe" 2>/dev/null)" = "$(readlink -f "$E2E_LUMORA")" ]; then
        mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$LUMORA_PID/status" 2>/dev/null)
        if [ -n "$mask" ] && [ $((0x$mask & 0x4000)) != 0 ]; then
            caught=yes
            break
        fi
    fi
    sleep 0.05
done
[ -n "$caught" ] || { kill -KILL "$TRACER" 2>/dev/null; e2e_fail "start-up: SIGTERM was not caught within 10 s of the start"; }
if [ -n "$(xdotool search --onlyvisible --class '^lumora$' 2>/dev/null)" ]; then
    kill -KILL "$TRACER" 2>/dev/null
    e2e_fail "start-up: SIGTERM was caught only once the window was there"
fi
kill -TERM "$LUMORA_PID"
status=0
wait "$TRACER" || status=$?
[ "$status" = 0 ] || e2e_fail "start-up: exit status $status after SIGTERM before the window was there, not 0"
[ "$(stored_state)" = "$before" ] || e2e_fail "start-up: lumora.cfg or a place file changed"
e2e_log "start-up: SIGTERM before the window was there ended lumora with status 0"

e2e_pass "SIGTERM, SIGINT, SIGHUP and the close button end lumora in order, with the player reaped"
