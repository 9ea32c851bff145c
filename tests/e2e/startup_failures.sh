# The two ways start-up can fail, each with its own message on the error stream and exit status:
# the media layer cannot start (status 1), or the 320x240x16 video mode cannot be set (status 2).

source "$(dirname "$0")/lib.sh"
e2e_init "$@"
e2e_make_workdir CurrentFile=library/story.txt
e2e_copy_library

# Status 1: a video driver that does not exist makes the media layer's start fail.
e2e_start_lumora SDL_VIDEODRIVER=no-such-driver
e2e_wait_exit 20 || e2e_fail "lumora kept running without a video driver"
[ "$E2E_STATUS" = 1 ] || e2e_fail "exit status $E2E_STATUS without a video driver, not 1"
head -n 1 "$E2E_WORK/lumora.stderr" | grep -q "^Couldn't initialize SDL: ." \
    || e2e_fail "no \"Couldn't initialize SDL: \" message with the reason"

# Status 2: the media layer starts but refuses the video mode. No driver here refuses 320x240x16,
# so a small preloaded library stands in for the media layer's mode call, failing it with a known
# reason; what is tested is our message and status.
cat >"$E2E_WORK/nomode.c" <<'C'
#include <stddef.h>
struct SDL_Surface;
extern void SDL_SetError(const char* fmt, ...);
struct SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, unsigned int flags)
{
    (void)width; (void)height; (void)bpp; (void)flags;
    SDL_SetError("no video mode for this test");
    return NULL;
}
C
cc -shared -fPIC -o "$E2E_WORK/nomode.so" "$E2E_WORK/nomode.c" || e2e_fail "could not build the mode-refusing library"
# A sanitizer build wants its runtime first among the libraries; the preloaded one comes before it.
e2e_start_lumora SDL_VIDEODRIVER=dummy LD_PRELOAD="$E2E_WORK/nomode.so" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
e2e_wait_exit 20 || e2e_fail "lumora kept running without a video mode"
[ "$E2E_STATUS" = 2 ] || e2e_fail "exit status $E2E_STATUS without a video mode, not 2"
grep -qx "Couldn't set 320x240x16 video mode: no video mode for this test" "$E2E_WORK/lumora.stderr" \
    || e2e_fail "no \"Couldn't set 320x240x16 video mode: \" message with the reason"

e2e_pass "both start-up failures are told and give their statuses"
