# The reading menu in a real window: on a book, the A-Key opens the menu over the page and Exit
# gives the same page back; then the A-Key, "Go to", ten steps of ten per cent with PageDown and
# Select show the last page, whose top the place file beside the book then holds.

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# The book: 300 short lines, each filling one row of the page.
mkdir -p "$E2E_WORK/library"
for i in $(seq 0 299); do
    printf 'Line %03d of a book that is read in a real window\n' "$i"
done >"$E2E_WORK/library/book.txt"
PLACE="$E2E_WORK/library/book.tlb"
LENGTH=$(head -n 1 "$E2E_WORK/library/book.txt" | tr -d '\n' | wc -c)
# The last page shows the last row at its top: its top is the place after the line before it.
LAST_TOP="298 $((LENGTH + 1))"

stored_top()
{
    od -An -t d4 -v "$PLACE" | awk '{ print $1, $2 }'
}

e2e_start_xvfb
# A long key delay: on a busy machine a press meant to be short may stay down for a second or more,
# and must still count once.
e2e_make_workdir CurrentFile=library/book.txt KeyDelay=10000 KeyRepeat=10000

e2e_start_lumora
e2e_wait_window
e2e_wait_frame "$E2E_WORK/first.png"
e2e_wait_still "$E2E_WORK/first.png" || e2e_fail "the first page did not settle"
[ "$(stored_top)" = "0 0" ] || e2e_fail "the first page's top is stored as $(stored_top)"

# The A-Key opens the menu; Exit (Start) closes it and the same page is shown again.
e2e_step "$E2E_KEY_A"
e2e_wait_still "$E2E_WORK/menu.png" || e2e_fail "the menu did not settle"
e2e_same_region "$E2E_WORK/first.png" "$E2E_WORK/menu.png" && e2e_fail "the menu is not shown"
e2e_tap "$E2E_KEY_START"
e2e_wait_still "$E2E_WORK/closed.png" || e2e_fail "the page did not settle after the menu"
e2e_same_region "$E2E_WORK/first.png" "$E2E_WORK/closed.png" || e2e_fail "Exit from the menu shows another page"
e2e_running || e2e_fail "Exit from the menu left the book or ended the program"

# The A-Key, Select on "Go to", PageDown (Y-Key) ten times from 0 to 100 %, Select (B-Key).
e2e_step "$E2E_KEY_A" "$E2E_KEY_B"
for step in $(seq 1 10); do
    e2e_step "$E2E_KEY_Y"
done
e2e_tap "$E2E_KEY_B"
waited=0
while [ "$(stored_top)" != "$LAST_TOP" ] && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
done
[ "$(stored_top)" = "$LAST_TOP" ] || e2e_fail "after going to 100 % the place file holds $(stored_top), not $LAST_TOP"
e2e_wait_still "$E2E_WORK/last.png" || e2e_fail "the last page did not settle"
e2e_same_region "$E2E_WORK/first.png" "$E2E_WORK/last.png" && e2e_fail "the first page is still shown"

e2e_kill
[ "$(stored_top)" = "$LAST_TOP" ] || e2e_fail "the place file changed when the program was killed"
e2e_pass "the menu opens and closes on the page, and Go to 100 % shows and stores the last page"
