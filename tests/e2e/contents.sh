# The contents of the reading menu in a real window: on a book with a table of contents and five
# chapters, the A-Key, Right to "Contents" and the B-Key open the list of chapters; two steps
# Right and the B-Key show the third chapter's page, whose top the place file beside the book then
# holds; opened again, the list is left with Start for the same page.

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# The book: a title, a table of contents (which the list leaves out) and five chapters of forty
# short lines, each line filling one row. The third chapter's heading is line 89.
mkdir -p "$E2E_WORK/library"
{
    printf 'The Book of Five Evenings\nContents\n'
    for chapter in 1 2 3 4 5; do
        printf 'Chapter %d\n' "$chapter"
    done
    for chapter in 1 2 3 4 5; do
        printf 'Chapter %d\n' "$chapter"
        for i in $(seq 1 40); do
            printf 'Line %02d of chapter %d, read in a real window.\n' "$i" "$chapter"
        done
    done
} >"$E2E_WORK/library/book.txt"
PLACE="$E2E_WORK/library/book.tlb"
THIRD="89 0"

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

# The A-Key, Right (LineDown) to "Contents", the B-Key (Select): the list of chapters.
e2e_step "$E2E_KEY_A" Right "$E2E_KEY_B"
e2e_wait_still "$E2E_WORK/list.png" || e2e_fail "the list of chapters did not settle"
# Right twice to the third chapter, the B-Key to its page.
e2e_step Right Right
e2e_tap "$E2E_KEY_B"
waited=0
while [ "$(stored_top)" != "$THIRD" ] && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
done
[ "$(stored_top)" = "$THIRD" ] || e2e_fail "after choosing the third chapter the place file holds $(stored_top), not $THIRD"
e2e_wait_still "$E2E_WORK/third.png" || e2e_fail "the third chapter's page did not settle"
e2e_same_region "$E2E_WORK/first.png" "$E2E_WORK/third.png" && e2e_fail "the first page is still shown"
e2e_same_region "$E2E_WORK/list.png" "$E2E_WORK/third.png" && e2e_fail "the list is still shown"

# Opened again, the list shows the third chapter highlighted: not the picture it had at the start
# of the book. Start (Exit) leaves it for the same page, whose place stays.
e2e_step "$E2E_KEY_A" Right "$E2E_KEY_B"
e2e_wait_still "$E2E_WORK/list-again.png" || e2e_fail "the list did not settle when opened again"
e2e_same_region "$E2E_WORK/list.png" "$E2E_WORK/list-again.png" && e2e_fail "the list opened again does not highlight the third chapter"
e2e_tap "$E2E_KEY_START"
e2e_wait_still "$E2E_WORK/back.png" || e2e_fail "the page did not settle after the list"
e2e_same_region "$E2E_WORK/third.png" "$E2E_WORK/back.png" || e2e_fail "Exit from the list shows another page"
e2e_running || e2e_fail "Exit from the list left the book or ended the program"
[ "$(stored_top)" = "$THIRD" ] || e2e_fail "after leaving the list the place file holds $(stored_top)"

e2e_kill
e2e_pass "the list of chapters opens from the menu, goes to the chapter chosen and stores its page, and Exit keeps the page"
