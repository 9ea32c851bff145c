# Bookmarks in a real window: two pages down, the A-Key and "Add bookmark" keep the page's top in
# the file beside the book; a page further on, the A-Key and "Bookmarks" list it, and Select shows
# the bookmarked page again and stores its place; then the A-Key in the list, "Yes", removes the
# bookmark and with it the file.

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# The book: 300 short lines, each filling one row of the page.
mkdir -p "$E2E_WORK/library"
for i in $(seq 0 299); do
    printf 'Line %03d of a book that is read in a real window\n' "$i"
done >"$E2E_WORK/library/book.txt"
PLACE="$E2E_WORK/library/book.tlb"
MARKS="$E2E_WORK/library/book.tbm"

stored_top()
{
    od -An -t d4 -v "$PLACE" | awk '{ print $1, $2 }'
}

# Waits up to 10 s until the place file holds the top $1.
wait_stored_top()
{
    local waited=0
    while [ "$(stored_top)" != "$1" ] && [ $waited -lt 100 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    [ "$(stored_top)" = "$1" ]
}

e2e_start_xvfb
# A long key delay: on a busy machine a press meant to be short may stay down for a second or more,
# and must still count once.
e2e_make_workdir CurrentFile=library/book.txt KeyDelay=10000 KeyRepeat=10000

e2e_start_lumora
e2e_wait_window
e2e_wait_frame "$E2E_WORK/first.png"
e2e_wait_still "$E2E_WORK/first.png" || e2e_fail "the first page did not settle"

# Two pages down (Y-Key), then the A-Key, three rows down (J-Right) to "Add bookmark", Select
# (B-Key): the menu closes on the same page and its top is kept with the page's first words.
e2e_step "$E2E_KEY_Y" "$E2E_KEY_Y"
e2e_wait_still "$E2E_WORK/marked.png" || e2e_fail "the page to mark did not settle"
TOP=$(stored_top)
LINE=${TOP% *}
[ "${TOP#* }" = 0 ] && [ "$LINE" -gt 0 ] || e2e_fail "two pages down the place file holds $TOP"
NAME=$(printf 'Line %03d of a book that is read in a\xe2\x80\xa6' "$LINE")
e2e_step "$E2E_KEY_A" Right Right Right
e2e_tap "$E2E_KEY_B"
e2e_wait_file_contains "$MARKS" "$LINE 0 $NAME" || e2e_fail "the bookmark file does not hold \"$LINE 0 $NAME\""
[ "$(wc -l <"$MARKS")" = 1 ] || e2e_fail "the bookmark file holds more than one line: $(cat "$MARKS")"
e2e_wait_still "$E2E_WORK/added.png" || e2e_fail "the page did not settle after adding the bookmark"
e2e_same_region "$E2E_WORK/marked.png" "$E2E_WORK/added.png" || e2e_fail "adding a bookmark left another page"

# A page further on, then the A-Key, two rows down to "Bookmarks", Select: the list; Select again
# goes to the bookmark.
e2e_step "$E2E_KEY_Y"
e2e_wait_still "$E2E_WORK/away.png" || e2e_fail "the next page did not settle"
[ "$(stored_top)" != "$TOP" ] || e2e_fail "the page did not move away from the bookmark"
e2e_step "$E2E_KEY_A" Right Right "$E2E_KEY_B"
e2e_wait_still "$E2E_WORK/list.png" || e2e_fail "the list of bookmarks did not settle"
e2e_same_region "$E2E_WORK/away.png" "$E2E_WORK/list.png" && e2e_fail "the list of bookmarks is not shown"
e2e_tap "$E2E_KEY_B"
wait_stored_top "$TOP" || e2e_fail "after choosing the bookmark the place file holds $(stored_top), not $TOP"
e2e_wait_still "$E2E_WORK/back.png" || e2e_fail "the bookmarked page did not settle"
e2e_same_region "$E2E_WORK/marked.png" "$E2E_WORK/back.png" || e2e_fail "the bookmark shows another page"

# The list again; the A-Key asks, J-Right moves to "Yes", Select removes the bookmark: no file.
e2e_step "$E2E_KEY_A" Right Right "$E2E_KEY_B" "$E2E_KEY_A" Right
e2e_tap "$E2E_KEY_B"
waited=0
while [ -e "$MARKS" ] && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
done
[ -e "$MARKS" ] && e2e_fail "the bookmark file is still there after removing its only bookmark: $(cat "$MARKS")"
# Exit (Start) leaves the empty list for the same page.
e2e_tap "$E2E_KEY_START"
e2e_wait_still "$E2E_WORK/left.png" || e2e_fail "the page did not settle after the list"
e2e_same_region "$E2E_WORK/marked.png" "$E2E_WORK/left.png" || e2e_fail "leaving the list shows another page"
e2e_running || e2e_fail "the list left the book or ended the program"

e2e_kill
e2e_pass "a bookmark is added, listed, gone to and removed with the keys, and kept in the file beside the book"
