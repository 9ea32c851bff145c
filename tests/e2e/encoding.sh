# Choosing a book's encoding in a real window: a short book in ISO-8859-15 is taken for
# Windows-1252 (its euro sign shows as a currency sign). Through the A-Key, "Encoding…" and the
# list, ISO-8859-15 is chosen with the buttons alone: the page changes, the choice is kept beside
# the book, and the book opened again after the program was killed shows the corrected page.

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

mkdir -p "$E2E_WORK/library"
{
    printf 'Price: 10 \244 the copy, 25 \244 the pair\n'
    for i in $(seq 1 40); do
        printf 'Line %02d\n' "$i"
    done
} >"$E2E_WORK/library/book.txt"
CHOICE="$E2E_WORK/library/book.tec"
# The list's row of ISO-8859-15: "Automatic", UTF-8, UTF-16LE and -BE, Windows-1250 to -1258,
# then ISO-8859-1 to -11, -13, -14 and -15.
ROW=26

e2e_start_xvfb
e2e_make_workdir CurrentFile=library/book.txt KeyDelay=10000 KeyRepeat=10000

e2e_start_lumora
e2e_wait_window
e2e_wait_frame "$E2E_WORK/first.png"
e2e_wait_still "$E2E_WORK/first.png" || e2e_fail "the first page did not settle"

# The A-Key, down four entries to "Encoding…", Select; down to ISO-8859-15, Select.
e2e_step "$E2E_KEY_A"
for step in 1 2 3 4; do
    e2e_step Right
done
e2e_step "$E2E_KEY_B"
for step in $(seq 1 $ROW); do
    e2e_step Right
done
e2e_tap "$E2E_KEY_B"
e2e_wait_file_contains "$CHOICE" "ISO-8859-15" 10 || e2e_fail "the choice was not kept beside the book"
e2e_wait_still "$E2E_WORK/chosen.png" || e2e_fail "the page did not settle after the choice"
e2e_same_region "$E2E_WORK/first.png" "$E2E_WORK/chosen.png" && e2e_fail "the page did not change with the encoding"

# Killed and started again, the book opens in the encoding chosen.
e2e_kill
e2e_start_lumora
e2e_wait_window
e2e_wait_frame "$E2E_WORK/again.png"
e2e_wait_still "$E2E_WORK/again.png" || e2e_fail "the page did not settle after the restart"
e2e_same_region "$E2E_WORK/chosen.png" "$E2E_WORK/again.png" || e2e_fail "the book opened again without its encoding"
e2e_kill
e2e_pass "an encoding chosen with the buttons changes the page and is kept across a restart"
