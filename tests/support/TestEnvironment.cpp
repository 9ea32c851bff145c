// Headless runs choose SDL's dummy drivers before the global objects initialise SDL: with no
// display and no driver named, SDL 1.2 would take over the terminal with its text driver. The
// priority makes this run before every ordinary static initialiser of the program. The tests, the
// benchmark and the fuzz targets all link this file; a driver named in the environment is kept.

#include <cstdlib>

namespace {

struct HeadlessDrivers {
    HeadlessDrivers()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
};

__attribute__((init_priority(101))) HeadlessDrivers headlessDrivers;

}
