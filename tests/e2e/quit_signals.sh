# SIGTERM (a handheld's power-off), SIGINT and the window's close button end the real program as
# "Quit" does: exit status 0 through the normal shutdown, wherever it is — reading, in the main
# menu, in the settings editor, in the browser, or still loading a large document — with the
# reading place and lumora.cfg exactly as they were stored before.

source "$(dirname "$0")/lib.sh"
e2e_init "$@"
set -u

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

# Asks the running program to end ($1: TERM, INT or close) and expects it gone with status 0
# within $2 seconds (default 10), with the stored files unchanged and no memory errors.
expect_clean_end()
{
    local how=$1 limit=${2:-10} label=$3 before
    before=$(stored_state)
    case $how in
        TERM | INT) kill -"$how" "$E2E_PID" ;;
        close) close_window "$E2E_WID" ;;
    esac
    e2e_wait_exit "$limit" || e2e_fail "$label: still running $limit s after $how"
    [ "$E2E_STATUS" = 0 ] || e2e_fail "$label: exit status $E2E_STATUS after $how, not 0"
    [ "$(stored_state)" = "$before" ] || e2e_fail "$label: lumora.cfg or a place file changed after $how"
    if grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$E2E_WORK/lumora.stderr" >&2; then
        e2e_fail "$label: memory errors at shutdown"
    fi
    e2e_log "$label: $how ended lumora with status 0"
}

start_on()
{
    e2e_start_lumora
    e2e_wait_window
    e2e_wait_frame "$E2E_WORK/$1.png"
    e2e_wait_still "$E2E_WORK/$1.png" || e2e_fail "$1: the screen never settled"
}

e2e_make_workdir CurrentFile=library/story.txt DocBase=library
e2e_copy_library

# Reading, one page on: the place of that page is stored before the signal and stays.
start_on reading
e2e_step Shift_L
e2e_wait_still "$E2E_WORK/reading2.png" || true
[ "$(stat -c %s "$E2E_WORK/library/story.tlb")" = 8 ] || e2e_fail "reading: no place stored"
place=$(od -An -tx1 "$E2E_WORK/library/story.tlb")
[ "$place" != "$(printf '\0\0\0\0\0\0\0\0' | od -An -tx1)" ] || e2e_fail "reading: PageDown did not move the place"
expect_clean_end TERM 10 reading
[ "$(od -An -tx1 "$E2E_WORK/library/story.tlb")" = "$place" ] || e2e_fail "reading: the place moved"

# The main menu over the page, then SIGINT.
start_on menu
e2e_step Escape
expect_clean_end INT 10 "main menu"

# The settings editor, a setting highlighted, then the window's close button: the file keeps its bytes.
start_on editor
e2e_step Escape Right Alt_L
e2e_step Right
expect_clean_end close 10 "settings editor"

# The browser, under `timeout`, as a power-off script would end it: SIGTERM after 3 s.
e2e_config_set "$E2E_WORK/lumora.cfg" CurrentFile ""
before=$(stored_state)
status=0
(cd "$E2E_WORK" && SDL_AUDIODRIVER=dummy SDL_VIDEO_X11_WMCLASS=lumora timeout --preserve-status -k 30 3 "$E2E_LUMORA") \
    >"$E2E_WORK/lumora.stdout" 2>"$E2E_WORK/lumora.stderr" </dev/null || status=$?
[ "$status" = 0 ] || e2e_fail "browser: timeout's SIGTERM gave status $status, not 0"
[ "$(stored_state)" = "$before" ] || e2e_fail "browser: lumora.cfg or a place file changed"
e2e_log "browser: timeout's SIGTERM ended lumora with status 0"

# A large document, SIGTERM while it loads: the load finishes, the first page is shown and its
# place stored, and the program ends.
yes "A line of a large document that takes a moment to load, long enough to wrap once or twice." \
    | head -c 40000000 >"$E2E_WORK/library/large.txt"
e2e_config_set "$E2E_WORK/lumora.cfg" CurrentFile library/large.txt
e2e_start_lumora
e2e_wait_window
kill -TERM "$E2E_PID"
e2e_wait_exit 120 || e2e_fail "loading: still running 120 s after SIGTERM"
[ "$E2E_STATUS" = 0 ] || e2e_fail "loading: exit status $E2E_STATUS after SIGTERM, not 0"
grep -qx 'CurrentFile="library/large.txt"' "$E2E_WORK/lumora.cfg" || e2e_fail "loading: lumora.cfg changed"
if [ -e "$E2E_WORK/library/large.tlb" ]; then
    [ "$(stat -c %s "$E2E_WORK/library/large.tlb")" = 8 ] || e2e_fail "loading: a partial place file"
fi
e2e_log "loading: SIGTERM ended lumora with status 0"

e2e_pass "SIGTERM, SIGINT and the close button end lumora as Quit does"
