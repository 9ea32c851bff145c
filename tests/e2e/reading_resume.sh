# Reading resumes at the page where it was left, also when the program is killed: start on a
# book, page down a few times, kill the program with SIGKILL, start it again, and the same page is
# shown while the place file beside the book holds that page's top.

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# The book: 300 short lines, each filling one row of the page (18 rows with the default font),
# so the page tops are known: page k starts at line 18 * k.
mkdir -p "$E2E_WORK/library"
for i in $(seq 0 299); do
    printf 'Line %03d of a book that is read in a real window\n' "$i"
done >"$E2E_WORK/library/book.txt"
PLACE="$E2E_WORK/library/book.tlb"

# The place file as "line offset".
stored_top()
{
    od -An -t d4 -v "$PLACE" | awk '{ print $1, $2 }'
}

e2e_start_xvfb
# A long key delay: on a busy machine a press meant to be short may stay down for a second or more,
# and must still move one page only.
e2e_make_workdir CurrentFile=library/book.txt KeyDelay=10000 KeyRepeat=10000

e2e_start_lumora
e2e_wait_window
e2e_wait_frame "$E2E_WORK/first.png"
e2e_wait_still "$E2E_WORK/first.png" || e2e_fail "the first page did not settle"
[ "$(stat -c %s "$PLACE" 2>/dev/null)" = 8 ] || e2e_fail "the place file is not 8 bytes after the first page"
[ "$(stored_top)" = "0 0" ] || e2e_fail "the first page's top is stored as $(stored_top)"

# Three pages down (PageDown is Y-Key, Left Shift). The program reads the keyboard state, so on a
# busy machine a short tap can pass between two of its polls unseen: each press is held 0.3 s
# and repeated while the place file still holds the previous top.
for page in 1 2 3; do
    want="$((18 * page)) 0"
    for attempt in 1 2 3; do
        e2e_hold "$E2E_KEY_Y" 0.3
        waited=0
        while [ "$(stored_top)" != "$want" ] && [ $waited -lt 50 ]; do
            sleep 0.1
            waited=$((waited + 1))
        done
        [ "$(stored_top)" = "$want" ] && break
        [ "$(stored_top)" = "$((18 * (page - 1))) 0" ] || e2e_fail "PageDown $page stored $(stored_top)"
        e2e_log "PageDown $page was not seen; pressing again"
    done
    [ "$(stored_top)" = "$want" ] || e2e_fail "PageDown $page did not move to the next page"
done
e2e_wait_still "$E2E_WORK/page3.png" || e2e_fail "the third page did not settle"
e2e_same_region "$E2E_WORK/first.png" "$E2E_WORK/page3.png" && e2e_fail "the first page is still shown"
top=$(stored_top)
[ "$top" = "54 0" ] || e2e_fail "after three pages the place file holds $top, not 54 0"

e2e_kill
[ "$(stored_top)" = "54 0" ] || e2e_fail "the place file changed when the program was killed"

e2e_start_lumora
e2e_wait_window
e2e_wait_frame "$E2E_WORK/resumed.png"
e2e_wait_still "$E2E_WORK/resumed.png" || e2e_fail "the resumed page did not settle"
e2e_same_region "$E2E_WORK/page3.png" "$E2E_WORK/resumed.png" || e2e_fail "a different page is shown after the restart"
e2e_same_region "$E2E_WORK/first.png" "$E2E_WORK/resumed.png" && e2e_fail "the restart shows the first page"
[ "$(stored_top)" = "54 0" ] || e2e_fail "the place file holds $(stored_top) after the restart"
[ "$(stat -c %s "$PLACE")" = 8 ] || e2e_fail "the place file is not 8 bytes after the restart"

e2e_kill
e2e_pass "the page and its place survive SIGKILL"
