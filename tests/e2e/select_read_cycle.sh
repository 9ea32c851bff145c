# The whole cycle of choosing and reading in a real window: start with no current document, walk
# into an archive, choose a chapter, read it, open the menu, "Select Doc", choose another document,
# read it, "Quit". lumora.cfg must name the last choice and the program must end with status 0.

source "$(dirname "$0")/lib.sh"
e2e_init "$@"
set -u

# The browser's title bar is drawn in StatBarBG (red in the shipped configuration, 248 0 0 after
# the 16-bit screen); the reading view never puts red there.
browser_shown()
{
    e2e_pixel "$1" 310 9 | awk '{ exit !($1 >= 240 && $2 < 16 && $3 < 16) }'
}

# Holds one button for 0.15 s. Press and release are sent by one xdotool, so that a busy machine
# cannot stretch the hold (by a slow start of a second xdotool) into the X server's key repeat,
# which the program would see as a second press.
press()
{
    timeout 10 xdotool keydown "$1" sleep 0.15 keyup "$1" || e2e_fail "xdotool could not press $1"
}

# Presses one button and waits until the window has changed and settled; the settled picture is
# left in $E2E_WORK/now.png. On a machine so busy that the program did not poll while the button
# was down, the press left no trace: it is repeated, up to three times in all.
step()
{
    local key=$1 try
    e2e_screenshot "$E2E_WORK/before.png"
    for try in 1 2 3; do
        press "$key"
        if e2e_wait_change "$E2E_WORK/before.png" "$E2E_WORK/now.png" 3; then
            e2e_wait_still "$E2E_WORK/now.png" || e2e_fail "the window never settled after $key"
            return 0
        fi
        e2e_log "no change after $key (press $try), pressing again"
    done
    e2e_fail "the window did not change after $key"
}

e2e_start_xvfb
e2e_make_workdir CurrentFile= DocBase=library

# A small library of its own, so that the walk below knows every entry's place:
#   "..", "[tales.zip]", "story.txt"; inside the archive "..", "ch1.txt", "ch2.txt".
mkdir -p "$E2E_WORK/library"
printf 'Once upon a time there was a story.\nIt ended.\n' >"$E2E_WORK/library/story.txt"
python3 - "$E2E_WORK/library/tales.zip" <<'PY' || e2e_fail "could not write the sample archive"
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
    archive.writestr("ch1.txt", "Chapter one.\nThe wolf knocked.\n")
    archive.writestr("ch2.txt", "Chapter two.\nThe door held.\n")
PY

e2e_start_lumora
e2e_wait_window
e2e_wait_frame "$E2E_WORK/start.png"
e2e_wait_still "$E2E_WORK/start.png" || e2e_fail "the browser never settled"
browser_shown "$E2E_WORK/start.png" || e2e_fail "an empty CurrentFile did not open the browser"

# Into the archive, then its first chapter.
step Right
step Alt_L
step Right
step Alt_L
browser_shown "$E2E_WORK/now.png" && e2e_fail "the browser is still shown after choosing a chapter"
grep -qx 'CurrentFile="library/tales.zip/ch1.txt"' "$E2E_WORK/lumora.cfg" \
    || e2e_fail "the chosen chapter was not stored in lumora.cfg"

# The menu, "Select Doc": back in the browser at DocBase.
step Escape
browser_shown "$E2E_WORK/now.png" && e2e_fail "the menu did not open over the reading view"
step Alt_L
browser_shown "$E2E_WORK/now.png" || e2e_fail "\"Select Doc\" did not lead to the browser"

# The plain document, two rows down.
step Right
step Right
step Alt_L
browser_shown "$E2E_WORK/now.png" && e2e_fail "the browser is still shown after choosing a document"
grep -qx 'CurrentFile="library/story.txt"' "$E2E_WORK/lumora.cfg" \
    || e2e_fail "the second choice was not stored in lumora.cfg"
[ -f "$E2E_WORK/library/story.tlb" ] || e2e_fail "no reading place was stored for the document"

# The menu, "Quit" (one up from the first item wraps to the last).
step Escape
step Up
for try in 1 2 3; do
    press Alt_L
    e2e_wait_exit 5 && break
    e2e_log "still running after \"Quit\" (press $try)"
done
[ -z "$E2E_PID" ] || e2e_fail "lumora did not end after \"Quit\""
[ "$E2E_STATUS" = 0 ] || e2e_fail "lumora ended with status $E2E_STATUS"
grep -qx 'CurrentFile="library/story.txt"' "$E2E_WORK/lumora.cfg" || e2e_fail "lumora.cfg does not name the last document"
[ "$(grep -c '^CurrentFile=' "$E2E_WORK/lumora.cfg")" = 1 ] || e2e_fail "CurrentFile is stored more than once"
e2e_pass "chosen, read, chosen again and quit"
