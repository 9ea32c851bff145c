# End-to-end harness: drives the real lumora program in a real X window.
#
# A test script is run by CTest as `bash script.sh <lumora binary> <source dir>` and starts with
#
#     source "$(dirname "$0")/lib.sh"
#     e2e_init "$@"
#
# Then, typically:
#
#     e2e_start_xvfb                            # a private X server; sets DISPLAY
#     e2e_make_workdir CurrentFile=library/story.txt KeyDelay=500
#     e2e_copy_library                          # the sample library into the working folder
#     e2e_start_lumora                          # the program, in the working folder
#     e2e_wait_window                           # sets E2E_WID and focuses the window
#     e2e_wait_frame "$E2E_WORK/first.png"      # waits for a non-uniform picture
#     e2e_tap Right Right                       # button taps, each held 0.2 s (key names below)
#     e2e_chord Tab BackSpace                   # two buttons held together
#     e2e_screenshot "$E2E_WORK/after.png"
#     e2e_wait_exit 10 || e2e_fail "still running"; [ "$E2E_STATUS" = 0 ] || e2e_fail ...
#     e2e_pass
#
# Every wait has a timeout, so a test never hangs; the X server, the program and the temporary
# folder are cleaned up on exit whatever happens. Set E2E_KEEP=1 to keep the working folder.
#
# Keys of the button pad as X key names:
#   Up Down Left Right        the joystick directions
#   Return  = "Start"         Escape    = "Select"
#   Control_L = "A-Key"       Alt_L     = "B-Key"
#   Shift_L = "Y-Key"         space     = "X-Key"
#   Tab     = "Vol-Up"        BackSpace = "Vol-Dn"
# Default bindings of the shipped lumora.cfg:
#   LineUp=Up  LineDown=Right  PageUp=space  PageDown=Shift_L  Select=Alt_L  Exit=Return
#   Menu=Escape  Player=Tab+BackSpace  VolUp=Tab  VolDown=BackSpace

# The key names above, for scripts that prefer the pad's names.
E2E_KEY_START=Return
E2E_KEY_SELECT=Escape
E2E_KEY_A=Control_L
E2E_KEY_B=Alt_L
E2E_KEY_Y=Shift_L
E2E_KEY_X=space
E2E_KEY_VOLUP=Tab
E2E_KEY_VOLDN=BackSpace

E2E_FONT_VERA=/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf
E2E_FONT_SANS=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf

E2E_TEST_NAME=$(basename "${0:-e2e}" .sh)

e2e_log() { echo "[$E2E_TEST_NAME] $*" >&2; }

# Ends the test as failed, with the program's error output for the reader of the log.
e2e_fail()
{
    e2e_log "FAIL: $*"
    if [ -n "${E2E_WORK:-}" ] && [ -s "$E2E_WORK/lumora.stderr" ]; then
        e2e_log "lumora's error output (last 40 lines):"
        tail -n 40 "$E2E_WORK/lumora.stderr" >&2
    fi
    exit 1
}

e2e_pass()
{
    e2e_log "PASS${1:+: $*}"
    exit 0
}

# Checks that the tools exist and sets E2E_LUMORA, E2E_SOURCE and E2E_WORK (a fresh temporary
# folder that becomes the program's working folder). Installs the clean-up trap.
e2e_init()
{
    E2E_LUMORA=${1:-}
    E2E_SOURCE=${2:-$(cd "$(dirname "$0")/../.." && pwd)}
    [ -n "$E2E_LUMORA" ] && [ -x "$E2E_LUMORA" ] || { echo "usage: $0 <lumora binary> <source dir>" >&2; exit 2; }
    E2E_LUMORA=$(cd "$(dirname "$E2E_LUMORA")" && pwd)/$(basename "$E2E_LUMORA")
    E2E_SOURCE=$(cd "$E2E_SOURCE" && pwd)
    local tool
    for tool in Xvfb xdotool import identify timeout; do
        command -v "$tool" >/dev/null || { e2e_log "FAIL: the tool $tool is missing (run tools/setup.sh)"; exit 1; }
    done
    E2E_CONVERT=$(command -v convert-im6.q16 || command -v convert)
    E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/lumora-e2e-$E2E_TEST_NAME.XXXXXX")
    E2E_XVFB_PID=
    E2E_PID=
    E2E_WID=
    E2E_STATUS=
    trap e2e_cleanup EXIT
    trap 'exit 130' INT TERM
}

e2e_cleanup()
{
    local status=$?
    if [ -n "${E2E_PID:-}" ]; then
        kill -KILL "$E2E_PID" 2>/dev/null
        wait "$E2E_PID" 2>/dev/null
    fi
    if [ -n "${E2E_XVFB_PID:-}" ]; then
        kill -TERM "$E2E_XVFB_PID" 2>/dev/null
        wait "$E2E_XVFB_PID" 2>/dev/null
    fi
    if [ -n "${E2E_WORK:-}" ] && [ -d "$E2E_WORK" ]; then
        if [ "${E2E_KEEP:-0}" = 1 ]; then
            e2e_log "working folder kept: $E2E_WORK"
        else
            rm -rf "$E2E_WORK"
        fi
    fi
    return $status
}

# Starts a private X server on a free display (Xvfb chooses it and tells through -displayfd)
# and exports DISPLAY. Screen size: $1, default 640x480x24.
e2e_start_xvfb()
{
    local screen=${1:-640x480x24}
    local numberFile="$E2E_WORK/.xvfb-display"
    : >"$numberFile"
    # -r: no autorepeat from the X server; the program repeats held buttons itself.
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -r 3>"$numberFile" >"$E2E_WORK/.xvfb.log" 2>&1 &
    E2E_XVFB_PID=$!
    local waited=0
    while [ ! -s "$numberFile" ] || ! grep -q '^[0-9][0-9]*$' "$numberFile"; do
        kill -0 "$E2E_XVFB_PID" 2>/dev/null || { cat "$E2E_WORK/.xvfb.log" >&2; e2e_fail "Xvfb did not start"; }
        [ $waited -lt 100 ] || e2e_fail "Xvfb did not report a display within 10 s"
        sleep 0.1
        waited=$((waited + 1))
    done
    export DISPLAY=":$(head -n 1 "$numberFile")"
    e2e_log "Xvfb on $DISPLAY"
}

# Writes a value to a configuration file: the line of the key is replaced (or added when missing).
# Numbers are written bare, everything else between double quotes, as the program writes them.
e2e_config_set()
{
    local file=$1 key=$2 value=$3 line
    if [[ $value =~ ^-?[0-9]+$ ]] && [[ $key != CurrentFile && $key != DocBase && $key != AudioBase ]]; then
        line="$key=$value"
    else
        line="$key=\"$value\""
    fi
    local tmp="$file.tmp"
    if grep -q "^$key=" "$file"; then
        awk -v key="$key" -v line="$line" 'index($0, key "=") == 1 { print line; next } { print }' "$file" >"$tmp"
        mv "$tmp" "$file"
    else
        printf '%s\n' "$line" >>"$file"
    fi
}

# Prepares the working folder: the two default fonts as "Vera.ttf" and "arial.ttf", and
# lumora.cfg from the shipped one with the given KEY=VALUE settings replaced.
e2e_make_workdir()
{
    ln -sf "$E2E_FONT_VERA" "$E2E_WORK/Vera.ttf"
    ln -sf "$E2E_FONT_SANS" "$E2E_WORK/arial.ttf"
    cp "$E2E_SOURCE/runtime/lumora.cfg" "$E2E_WORK/lumora.cfg"
    local pair
    for pair in "$@"; do
        e2e_config_set "$E2E_WORK/lumora.cfg" "${pair%%=*}" "${pair#*=}"
    done
}

# Copies the sample library (runtime/library) into the working folder as "library", so that the
# place files the program writes stay in the temporary folder.
e2e_copy_library()
{
    cp -r "$E2E_SOURCE/runtime/library" "$E2E_WORK/library"
}

# Starts the program in the working folder, in the background, with SDL's dummy audio driver and
# any extra NAME=VALUE environment given as arguments. Its output goes to $E2E_WORK/lumora.stdout
# and lumora.stderr. Sets E2E_PID. When the array E2E_LAUNCHER is set (for example
# E2E_LAUNCHER=(valgrind --error-exitcode=99)), the program is started through it; the window
# keeps its class "lumora" all the same.
e2e_start_lumora()
{
    (
        cd "$E2E_WORK" || exit 127
        export SDL_AUDIODRIVER=dummy SDL_VIDEO_X11_WMCLASS=lumora
        exec env "$@" ${E2E_LAUNCHER[@]+"${E2E_LAUNCHER[@]}"} "$E2E_LUMORA"
    ) >"$E2E_WORK/lumora.stdout" 2>"$E2E_WORK/lumora.stderr" </dev/null &
    E2E_PID=$!
    E2E_STATUS=
    e2e_log "lumora started (pid $E2E_PID)"
}

# Whether the program is still running (a finished but not yet collected child counts as gone).
e2e_running()
{
    [ -n "${E2E_PID:-}" ] || return 1
    kill -0 "$E2E_PID" 2>/dev/null || return 1
    local state
    state=$(awk '{ print $3 }' "/proc/$E2E_PID/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# The context switches of every thread of the program so far, voluntary and involuntary (from
# /proc/PID/task/*/status): each time a thread gives up the processor, by waiting or by being
# preempted. While the program rests this counts its wake-ups. Fails when they cannot be read.
e2e_context_switches()
{
    [ -n "${E2E_PID:-}" ] || return 1
    local count
    count=$(cat /proc/"$E2E_PID"/task/*/status 2>/dev/null \
        | awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { sum += $2; seen = 1 } END { if (seen) print sum }') || return 1
    [[ $count =~ ^[0-9]+$ ]] || return 1
    echo "$count"
}

# Waits up to $1 seconds (default 10) for the program to end. Returns 0 and sets E2E_STATUS to its
# exit status when it ended, returns 1 when it is still running.
e2e_wait_exit()
{
    local limit=${1:-10} waited=0
    while e2e_running; do
        [ "$waited" -lt $((limit * 10)) ] || return 1
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$E2E_PID" 2>/dev/null
    E2E_STATUS=$?
    E2E_PID=
    return 0
}

# Ends the program at once with SIGKILL (nothing of its shutdown runs).
e2e_kill()
{
    [ -n "${E2E_PID:-}" ] || return 0
    kill -KILL "$E2E_PID" 2>/dev/null
    wait "$E2E_PID" 2>/dev/null
    E2E_STATUS=$?
    E2E_PID=
}

# Waits up to $1 seconds (default 15) for the program's window (SDL names its class after the
# program; only a mapped window counts, as SDL also makes hidden helper windows of that class),
# sets E2E_WID and gives it the keyboard focus (there is no window manager).
e2e_wait_window()
{
    local limit=${1:-15}
    E2E_WID=$(timeout "$limit" xdotool search --sync --onlyvisible --class '^lumora$' 2>/dev/null | head -n 1)
    if [ -z "$E2E_WID" ]; then
        e2e_running || e2e_fail "lumora ended before opening its window"
        e2e_fail "lumora's window did not appear within $limit s"
    fi
    e2e_focus
}

e2e_focus()
{
    timeout 10 xdotool windowfocus --sync "$E2E_WID" 2>/dev/null || e2e_fail "could not focus lumora's window"
}

# Taps keys one after another; each is held E2E_TAP_HOLD seconds (default 0.2) with 0.1 s between
# taps. The program reads the keyboard's state when it polls, so a press and release that both
# arrive between two polls would go unseen: on a busy machine (or in a sanitizer build) a short
# tap can be lost, while 0.2 s stays well below the shipped key delay of 1 s before a repeat.
E2E_TAP_HOLD=${E2E_TAP_HOLD:-0.2}
e2e_tap()
{
    local key
    for key in "$@"; do
        # One xdotool call presses and releases, so a slow start of a second process on a busy
        # machine cannot stretch the press past the key delay and make it repeat.
        timeout 10 xdotool keydown "$key" sleep "$E2E_TAP_HOLD" keyup "$key" || e2e_fail "xdotool could not tap $key"
        sleep 0.1
    done
    sleep 0.1
}

# Taps each key in turn and waits until the window shows the change it makes. A busy machine can
# keep the program from polling for longer than a tap lasts; a tap that changed nothing after a
# few seconds is given once more. Only for keys that change what the window shows.
e2e_step()
{
    local key before="$E2E_WORK/.step-before.png" after="$E2E_WORK/.step-after.png"
    for key in "$@"; do
        e2e_screenshot "$before"
        e2e_tap "$key"
        if ! e2e_wait_change "$before" "$after" 5; then
            e2e_tap "$key"
            e2e_wait_change "$before" "$after" 10 || e2e_fail "tapping $key changed nothing"
        fi
    done
}

# Holds a key down for $2 seconds (a long press, for key repeat).
e2e_hold()
{
    local key=$1 seconds=$2
    timeout $((${seconds%.*} + 10)) xdotool keydown "$key" sleep "$seconds" keyup "$key" || e2e_fail "xdotool could not hold $key"
    sleep 0.2
}

# Presses two keys as a chord: the first, then the second while the first is held; both are
# released together.
e2e_chord()
{
    local first=$1 second=$2
    timeout 10 xdotool keydown "$first" sleep 0.2 keydown "$second" sleep 0.4 keyup "$second" keyup "$first" \
        || e2e_fail "xdotool could not press $first+$second"
    sleep 0.2
}

# Saves a picture of the program's window to $1 (PNG).
e2e_screenshot()
{
    [ -n "$E2E_WID" ] || e2e_fail "no window to take a picture of"
    timeout 20 import -window "$E2E_WID" "$1" 2>/dev/null || e2e_fail "could not take a screenshot of lumora's window"
}

# The number of different colours in a picture.
e2e_colour_count()
{
    identify -format '%k' "$1"
}

# The colour of one pixel of a picture as "R G B" (0..255).
e2e_pixel()
{
    local file=$1 x=$2 y=$3
    "$E2E_CONVERT" "$file" -crop "1x1+$x+$y" +repage -depth 8 rgb:- | od -An -tu1 | awk '{ print $1, $2, $3 }'
}

# A digest of a region (geometry WxH+X+Y, default the whole picture) of a picture. Fails when the
# picture cannot be read or the region is empty, so that no two failures look like the same picture.
e2e_region_digest()
{
    local file=$1 geometry=${2:-} pixels="$E2E_WORK/.digest.rgb"
    rm -f "$pixels"
    if [ -n "$geometry" ]; then
        "$E2E_CONVERT" "$file" -crop "$geometry" +repage -depth 8 "rgb:$pixels" 2>/dev/null || return 1
    else
        "$E2E_CONVERT" "$file" -depth 8 "rgb:$pixels" 2>/dev/null || return 1
    fi
    [ -s "$pixels" ] || return 1
    md5sum <"$pixels" | cut -d' ' -f1
}

# Whether a region (geometry WxH+X+Y; omitted: the whole picture) is the same in two pictures. A
# picture that cannot be read fails the test.
e2e_same_region()
{
    local first second
    first=$(e2e_region_digest "$1" "${3:-}") || e2e_fail "cannot read the picture $1${3:+ (region $3)}"
    second=$(e2e_region_digest "$2" "${3:-}") || e2e_fail "cannot read the picture $2${3:+ (region $3)}"
    [ "$first" = "$second" ]
}

# Waits up to $2 seconds (default 10) until the window shows more than one colour, and leaves that
# picture in $1. Fails the test when the program ends or nothing is drawn in time.
e2e_wait_frame()
{
    local file=$1 limit=${2:-10} waited=0
    while :; do
        e2e_running || e2e_fail "lumora ended before drawing a frame"
        e2e_screenshot "$file"
        [ "$(e2e_colour_count "$file")" -gt 1 ] && return 0
        [ "$waited" -lt $((limit * 5)) ] || e2e_fail "the window stayed one colour for $limit s"
        sleep 0.2
        waited=$((waited + 1))
    done
}

# Waits up to $3 seconds (default 10) until the window differs from the picture $1 (in the region
# $4, default everywhere), and leaves the new picture in $2. Returns 1 on time-out.
e2e_wait_change()
{
    local before=$1 file=$2 limit=${3:-10} geometry=${4:-} waited=0
    while :; do
        e2e_screenshot "$file"
        e2e_same_region "$before" "$file" "$geometry" || return 0
        [ "$waited" -lt $((limit * 5)) ] || return 1
        sleep 0.2
        waited=$((waited + 1))
    done
}

# Waits until two pictures taken 0.3 s apart are the same (the screen has settled), up to $2 s
# (default 10), and leaves the picture in $1.
e2e_wait_still()
{
    local file=$1 limit=${2:-10} waited=0
    e2e_screenshot "$file"
    while :; do
        sleep 0.3
        e2e_screenshot "$file.next.png"
        if e2e_same_region "$file" "$file.next.png"; then
            rm -f "$file.next.png"
            return 0
        fi
        mv "$file.next.png" "$file"
        [ "$waited" -lt $((limit * 3)) ] || return 1
        waited=$((waited + 1))
    done
}

# Waits up to $3 seconds (default 10) until the file $1 contains the text $2 (grep -F).
e2e_wait_file_contains()
{
    local file=$1 text=$2 limit=${3:-10} waited=0
    until [ -f "$file" ] && grep -qF -- "$text" "$file"; do
        [ "$waited" -lt $((limit * 10)) ] || return 1
        sleep 0.1
        waited=$((waited + 1))
    done
}

# Run as a script of its own (CTest runs every tests/e2e/*.sh), the harness checks itself: a
# private X server starts, a picture of its screen can be taken and read, and configuration lines
# are replaced as the tests expect.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -u
    e2e_init "$@"
    e2e_start_xvfb 320x240x24
    timeout 20 import -window root "$E2E_WORK/root.png" 2>/dev/null || e2e_fail "no picture of the X screen"
    [ "$(identify -format '%wx%h' "$E2E_WORK/root.png")" = 320x240 ] || e2e_fail "the X screen has the wrong size"
    [ "$(e2e_colour_count "$E2E_WORK/root.png")" = 1 ] || e2e_fail "an empty X screen shows several colours"
    # Pictures compare by their pixels: the empty screen is the black of a picture made here, not
    # the white of another; and a picture that is missing is an error, not an equal.
    "$E2E_CONVERT" -size 320x240 xc:black "$E2E_WORK/black.png"
    "$E2E_CONVERT" -size 320x240 xc:black -fill white -draw 'point 12,12' "$E2E_WORK/dot.png"
    e2e_same_region "$E2E_WORK/root.png" "$E2E_WORK/black.png" || e2e_fail "the empty X screen is not black"
    e2e_same_region "$E2E_WORK/root.png" "$E2E_WORK/dot.png" && e2e_fail "a dot made no difference"
    e2e_same_region "$E2E_WORK/root.png" "$E2E_WORK/dot.png" 10x10+0+0 || e2e_fail "a region without the dot differs"
    ( e2e_same_region "$E2E_WORK/missing.png" "$E2E_WORK/also-missing.png" ) 2>/dev/null \
        && e2e_fail "two missing pictures compared as the same"
    e2e_make_workdir CurrentFile=library/story.txt KeyDelay=500 MainFG=00FF00 Unknown=7
    grep -qx 'CurrentFile="library/story.txt"' "$E2E_WORK/lumora.cfg" || e2e_fail "CurrentFile not replaced"
    grep -qx 'KeyDelay=500' "$E2E_WORK/lumora.cfg" || e2e_fail "KeyDelay not replaced"
    grep -qx 'MainFG="00FF00"' "$E2E_WORK/lumora.cfg" || e2e_fail "MainFG not replaced"
    grep -qx 'Unknown=7' "$E2E_WORK/lumora.cfg" || e2e_fail "a new key not added"
    # Every line of the shipped file and the one new line.
    [ "$(grep -c '=' "$E2E_WORK/lumora.cfg")" = $(($(grep -c '=' "$E2E_SOURCE/runtime/lumora.cfg") + 1)) ] \
        || e2e_fail "lines lost or doubled in lumora.cfg"
    [ -e "$E2E_WORK/Vera.ttf" ] && [ -e "$E2E_WORK/arial.ttf" ] || e2e_fail "fonts missing"
    e2e_pass "the harness works"
fi
