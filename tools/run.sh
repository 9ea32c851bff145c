#!/usr/bin/env bash
# Installs what is missing, builds Lumora and starts it on the sample library.
#
#   bash tools/run.sh           start (keeps run/lumora.cfg and the reading places of earlier runs)
#   bash tools/run.sh --fresh   start from the shipped settings and a fresh copy of the library
#
# The program runs in the folder run/, which is prepared from runtime/: lumora.cfg with DocBase,
# AudioBase and CurrentFile pointing into run/, the fonts "Vera.ttf" and "arial.ttf" (and
# "DejaVuSans.ttf" and "wqy-microhei.ttc" for other scripts), the language files and the sample
# library.
#
# Where it shows:
#   - with an X display ($DISPLAY): in its own 320x240 window;
#   - on a Linux console with a framebuffer (/dev/fb0) and no X display: full screen on it;
#   - with neither: under a virtual X server; the first screen is saved as run/screenshot.png and
#     the program is stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
RUN="$ROOT/run"
JOBS=${LUMORA_JOBS:-2}

FRESH=0
for arg in "$@"; do
    case "$arg" in
        --fresh) FRESH=1 ;;
        -h|--help)
            sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'
            exit 0
            ;;
        *)
            echo "run.sh: unknown option $arg (try --help)" >&2
            exit 2
            ;;
    esac
done

bash tools/setup.sh
cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_SANITIZE=OFF >/dev/null
cmake --build "$ROOT/build" -j "$JOBS" --target lumora
LUMORA="$ROOT/build/lumora"

# --- The working folder -----------------------------------------------------------------------------
if [ "$FRESH" = 1 ] && [ -d "$RUN" ]; then
    echo "run.sh: starting afresh: removing $RUN"
    rm -rf "$RUN"
fi
mkdir -p "$RUN"

# The default fonts under the names the settings use, and the fonts that lend them the letters
# they lack: DejaVu Sans (Greek, Cyrillic, Hebrew, Arabic) and WenQuanYi Micro Hei (Chinese,
# Japanese, Korean).
ln -sfn /usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf "$RUN/Vera.ttf"
ln -sfn /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf "$RUN/arial.ttf"
ln -sfn /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$RUN/DejaVuSans.ttf"
ln -sfn /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$RUN/wqy-microhei.ttc"

# Everything else in runtime/ (the library, the language files, a music folder): new files are
# copied in, files of earlier runs are kept, so the reading places (.tlb files beside the books)
# survive. The library is copied rather than linked so that those place files stay out of the
# source tree.
for item in "$ROOT"/runtime/*; do
    name=$(basename "$item")
    [ "$name" = lumora.cfg ] && continue
    cp -R -n "$item" "$RUN/"
done
mkdir -p "$RUN/library" "$RUN/music"

# Writes KEY="VALUE" over the line of the key in lumora.cfg.
set_setting()
{
    local key=$1 value=$2 file="$RUN/lumora.cfg"
    awk -v key="$key" -v line="$key=\"$value\"" 'index($0, key "=") == 1 { print line; next } { print }' \
        "$file" >"$file.tmp"
    mv "$file.tmp" "$file"
}

if [ ! -f "$RUN/lumora.cfg" ]; then
    cp "$ROOT/runtime/lumora.cfg" "$RUN/lumora.cfg"
    set_setting DocBase "$RUN/library"
    set_setting AudioBase "$RUN/music"
    set_setting CurrentFile "$RUN/library/story.txt"
    echo "run.sh: new settings in $RUN/lumora.cfg"
else
    echo "run.sh: keeping the settings in $RUN/lumora.cfg (--fresh starts anew)"
fi

# The desktop's own mplayer plays the music, when there is one.
if command -v mplayer >/dev/null; then
    # Without a sound card mplayer ends at once; it then plays to no output instead. The player's
    # command line is split at blanks, so the options can follow the program's path.
    if [ -d /dev/snd ] && ls /dev/snd/pcm* >/dev/null 2>&1; then
        LUMORA_PLAYER="$(command -v mplayer) -nolirc"
    else
        LUMORA_PLAYER="$(command -v mplayer) -nolirc -ao null"
    fi
    export LUMORA_PLAYER
fi
# Without a sound card the mixer could not open; SDL's silent driver keeps the player usable.
if [ -z "${SDL_AUDIODRIVER:-}" ] && [ ! -d /dev/snd ] && [ ! -e /dev/dsp ]; then
    export SDL_AUDIODRIVER=dummy
fi

cd "$RUN"

# --- With an X display: a window ----------------------------------------------------------------------
if [ -n "${DISPLAY:-}" ]; then
    echo "run.sh: starting Lumora in a window on $DISPLAY (the arrow keys, Return, Escape, Alt, Ctrl,"
    echo "        Shift, Space, Tab and BackSpace are the buttons; Escape opens the menu, where Quit ends it)"
    # Named, so that a display that cannot be reached gives an error rather than SDL's text-terminal
    # driver taking over the terminal.
    export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-x11}
    exec "$LUMORA"
fi

# --- On a console with a framebuffer: full screen -----------------------------------------------------
if [ -e /dev/fb0 ]; then
    echo "run.sh: starting Lumora on the framebuffer /dev/fb0"
    export SDL_VIDEODRIVER=fbcon
    exec "$LUMORA"
fi

# --- Neither: a virtual X server and a screenshot -----------------------------------------------------
SCREENSHOT="$RUN/screenshot.png"
echo "run.sh: no X display and no framebuffer here: starting Lumora under a virtual X server (Xvfb)"
XVFB_PID=
LUMORA_PID=
TMP=$(mktemp -d "${TMPDIR:-/tmp}/lumora-run.XXXXXX")
stop_all()
{
    if [ -n "$LUMORA_PID" ]; then
        kill -TERM "$LUMORA_PID" 2>/dev/null || true
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            kill -0 "$LUMORA_PID" 2>/dev/null || break
            sleep 0.2
        done
        kill -KILL "$LUMORA_PID" 2>/dev/null || true
        wait "$LUMORA_PID" 2>/dev/null || true
    fi
    if [ -n "$XVFB_PID" ]; then
        kill -TERM "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    rm -rf "$TMP"
}
trap stop_all EXIT

Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$TMP/display" >"$TMP/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do
    grep -q '^[0-9][0-9]*$' "$TMP/display" 2>/dev/null && break
    sleep 0.1
done
grep -q '^[0-9][0-9]*$' "$TMP/display" || { cat "$TMP/xvfb.log" >&2; echo "run.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$TMP/display")"

"$LUMORA" </dev/null 2> >(tee "$RUN/lumora.stderr" >&2) &
LUMORA_PID=$!

WID=$(timeout 20 xdotool search --sync --class '^lumora$' 2>/dev/null | head -n 1 || true)
if [ -z "$WID" ]; then
    if ! kill -0 "$LUMORA_PID" 2>/dev/null; then
        status=0
        wait "$LUMORA_PID" || status=$?
        LUMORA_PID=
        echo "run.sh: Lumora ended with status $status before opening its window" >&2
        exit 1
    fi
    echo "run.sh: Lumora's window did not appear within 20 s" >&2
    exit 1
fi

# The first frame: the window shows more than one colour and then stays the same for a moment.
CONVERT=$(command -v convert-im6.q16 || command -v convert)
previous=
for _ in $(seq 50); do
    if ! kill -0 "$LUMORA_PID" 2>/dev/null; then
        echo "run.sh: Lumora ended before it had drawn its first screen" >&2
        exit 1
    fi
    timeout 20 import -window "$WID" "$TMP/shot.png" 2>/dev/null || true
    if [ -s "$TMP/shot.png" ] && [ "$(identify -format '%k' "$TMP/shot.png" 2>/dev/null || echo 0)" -gt 1 ]; then
        digest=$("$CONVERT" "$TMP/shot.png" -depth 8 rgb:- | md5sum)
        [ "$digest" = "$previous" ] && break
        previous=$digest
    fi
    sleep 0.2
done
if [ -z "$previous" ]; then
    echo "run.sh: Lumora's window stayed empty" >&2
    exit 1
fi
"$CONVERT" "$TMP/shot.png" -strip "$SCREENSHOT"
echo "run.sh: Lumora started and showed its first screen; the picture is $SCREENSHOT"
echo "run.sh: (on a desktop with an X display this command opens the window instead)"
