# Music in a real window: from the reading view, open the player view, play the first entry of the
# music folder through a stand-in external player, pause it, resume it, step the player's own
# playlist, leave the view with the music going on, and quit. The stand-in records how it was
# started and every command it reads from the control pipe; it must be gone once lumora has ended.

source "$(dirname "$0")/lib.sh"
e2e_init "$@"
set -u

e2e_start_xvfb
# The player view on a button of its own (A-Key): the default chord shares Vol-Up, whose key delay
# would hold the chord back when Vol-Up is seen alone first.
e2e_make_workdir CurrentFile=doc.txt AudioBase="$E2E_WORK/music" Player=12
printf 'A page to read while the music plays.\n' >"$E2E_WORK/doc.txt"
mkdir -p "$E2E_WORK/music"
: >"$E2E_WORK/music/b.mp3"
: >"$E2E_WORK/music/a.ogg"
: >"$E2E_WORK/music/notes.txt"

# The stand-in player: holds the pipe open for reading and writing, as the real one does.
log="$E2E_WORK/player.log"
cat >"$E2E_WORK/fake_player.sh" <<EOF
#!/bin/sh
echo "start \$\$ \$*" >> '$log'
pipe=
for a in "\$@"; do case "\$a" in file=*) pipe="\${a#file=}" ;; esac; done
exec 3<> "\$pipe"
echo "ready \$\$" >> '$log'
while IFS= read -r line <&3; do echo "got \$line" >> '$log'; done
EOF
chmod +x "$E2E_WORK/fake_player.sh"

e2e_start_lumora LUMORA_PLAYER="$E2E_WORK/fake_player.sh" LUMORA_FIFO="$E2E_WORK/fifo" \
    LUMORA_MIXER="$E2E_WORK/no-mixer"
e2e_wait_window
e2e_wait_frame "$E2E_WORK/reading.png"
e2e_wait_still "$E2E_WORK/reading.png" || e2e_fail "the reading view never settled"
[ -p "$E2E_WORK/fifo" ] || e2e_fail "the control pipe was not made at start"

# The player view: the play button (x 54, y 211 on 320x240) is highlighted in MenuHiBG.
e2e_tap Control_L
e2e_wait_change "$E2E_WORK/reading.png" "$E2E_WORK/player.png" || e2e_fail "the player view did not open"
e2e_pixel "$E2E_WORK/player.png" 56 221 | awk '{ exit !($1 >= 120 && $1 <= 136 && $3 >= 240) }' \
    || e2e_fail "the play button is not highlighted: $(e2e_pixel "$E2E_WORK/player.png" 56 221)"

e2e_tap Alt_L
e2e_wait_file_contains "$log" "ready" || e2e_fail "the player did not start"
grep -qxF "start $(sed -n 's/^ready //p' "$log") -slave -input file=$E2E_WORK/fifo $E2E_WORK/music/a.ogg" "$log" \
    || e2e_fail "the player was started with another command line: $(head -n 1 "$log")"
player_pid=$(sed -n 's/^ready //p' "$log")

e2e_tap Right Alt_L
e2e_wait_file_contains "$log" "got pause" || e2e_fail "pause did not reach the player"
e2e_tap Left Alt_L
e2e_tap Shift_L space
e2e_wait_file_contains "$log" "got pt_step -1" || e2e_fail "the track steps did not reach the player"
[ "$(sed -n 's/^got //p' "$log" | tr '\n' '|')" = "pause|pause|pt_step +1|pt_step -1|" ] \
    || e2e_fail "the player read other commands: $(sed -n 's/^got //p' "$log" | tr '\n' '|')"

# Back to reading: the music goes on.
e2e_tap Return
sleep 0.5
kill -0 "$player_pid" 2>/dev/null || e2e_fail "leaving the player view stopped the music"

# Quit from the main menu ("Select Doc", "Configure", "Quit"): the player ends with the program.
e2e_tap Escape
e2e_tap Right Right Alt_L
e2e_wait_exit 10 || e2e_fail "lumora did not end after \"Quit\""
[ "$E2E_STATUS" = 0 ] || e2e_fail "lumora ended with status $E2E_STATUS"
if kill -0 "$player_pid" 2>/dev/null; then
    kill -KILL "$player_pid" 2>/dev/null
    e2e_fail "the player outlived lumora"
fi
[ "$(grep -c '^start' "$log")" = 1 ] || e2e_fail "the player was started more than once"
e2e_pass
