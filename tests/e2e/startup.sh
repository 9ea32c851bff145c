# The program starts on the shipped configuration, with CurrentFile naming a book of the sample
# library, opens its 320x240 window and shows the book's first page: text in the foreground colour
# on the background colour, and it keeps running until told otherwise.

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

e2e_start_xvfb
e2e_make_workdir CurrentFile=library/story.txt
e2e_copy_library

e2e_start_lumora
e2e_wait_window
shot="$E2E_WORK/first.png"
e2e_wait_frame "$shot"
e2e_wait_still "$shot" || e2e_fail "the first page did not settle"

[ "$(identify -format '%wx%h' "$shot")" = 320x240 ] || e2e_fail "the window is $(identify -format '%wx%h' "$shot"), not 320x240"

# White text on black (the shipped MainFG and MainBG): most of the page is the background, and it
# holds many white pixels (248, 252, 248 through the 16-bit video mode) and the greys of smoothed letters in between.
commonest=$("$E2E_CONVERT" "$shot" -format %c histogram:info:- | sort -rn | head -n 1)
grep -q '#000000' <<<"$commonest" || e2e_fail "the commonest colour is not the black background: $commonest"
white=$("$E2E_CONVERT" "$shot" -depth 8 rgb:- | od -An -v -tu1 -w3 | awk '$1 >= 240 && $2 >= 240 && $3 >= 240' | wc -l)
[ "$white" -gt 300 ] || e2e_fail "only $white white pixels: no text on the page"
[ "$(e2e_colour_count "$shot")" -gt 4 ] || e2e_fail "the page shows too few colours for smoothed text"

# The story's title stands on the first row: there is text in the top 20 rows.
"$E2E_CONVERT" "$shot" -crop 320x20+0+0 +repage "$E2E_WORK/top.png"
[ "$(e2e_colour_count "$E2E_WORK/top.png")" -gt 2 ] || e2e_fail "the first row of the page is empty"

sleep 1
e2e_running || e2e_fail "lumora ended by itself while showing the book"
e2e_pass "the first page of the book is shown"
