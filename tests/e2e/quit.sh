# Quitting through the main menu ends the program cleanly: exit status 0, nothing on the error
# stream from the sanitizers or valgrind. This proves the shutdown order: every global object
# releases its fonts, pictures, music and joystick while the font library and the media layer are
# still running, and the libraries are shut down once, after that.
#
# The menu opens with Menu (Escape); "Quit" is its third item: LineDown (Right) twice, then Select
# (Alt_L). The sanitizer pass of tools/test.sh runs this against the sanitizer build. With
# E2E_VALGRIND=1 the same walk is repeated under valgrind in an optimised build (slow on a busy
# machine, so it is not part of the default run).

source "$(dirname "$0")/lib.sh"
e2e_init "$@"

e2e_start_xvfb
e2e_make_workdir CurrentFile=library/story.txt
e2e_copy_library

# Opens the menu over the page, walks to "Quit", chooses it, and expects a clean end within the
# given time.
quit_through_menu()
{
    local label=$1 limit=$2
    e2e_wait_window $((limit + 15))
    e2e_wait_frame "$E2E_WORK/$label-page.png" "$limit"
    e2e_wait_still "$E2E_WORK/$label-page.png" "$limit" || e2e_fail "$label: the page did not settle"
    e2e_tap Escape
    e2e_wait_change "$E2E_WORK/$label-page.png" "$E2E_WORK/$label-menu.png" "$limit" || e2e_fail "$label: Menu did not open the main menu"
    e2e_wait_still "$E2E_WORK/$label-menu.png" "$limit" || true
    e2e_tap Right
    e2e_wait_change "$E2E_WORK/$label-menu.png" "$E2E_WORK/$label-menu2.png" "$limit" || e2e_fail "$label: LineDown did not move in the menu"
    e2e_wait_still "$E2E_WORK/$label-menu2.png" "$limit" || true
    e2e_tap Right
    e2e_wait_change "$E2E_WORK/$label-menu2.png" "$E2E_WORK/$label-menu3.png" "$limit" || e2e_fail "$label: LineDown did not reach Quit"
    e2e_tap Alt_L
    e2e_wait_exit $((limit * 2)) || e2e_fail "$label: lumora is still running after Quit"
    [ "$E2E_STATUS" = 0 ] || e2e_fail "$label: exit status $E2E_STATUS after Quit, not 0"
    if grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error:|==[0-9]+== (Invalid|Conditional|Use of|Syscall|Mismatched)' "$E2E_WORK/lumora.stderr" >&2; then
        e2e_fail "$label: memory errors at shutdown"
    fi
}

e2e_start_lumora
quit_through_menu plain 10

# valgrind cannot run a sanitizer build; it checks the optimised one.
if [ "${E2E_VALGRIND:-0}" = 1 ] && command -v valgrind >/dev/null && ! grep -q __asan_init "$E2E_LUMORA" 2>/dev/null; then
    E2E_LAUNCHER=(valgrind --quiet --error-exitcode=99 --leak-check=no --track-origins=no)
    e2e_start_lumora
    quit_through_menu valgrind 60
    unset E2E_LAUNCHER
fi

e2e_pass "Quit ends the program with status 0 and a clean shutdown"
