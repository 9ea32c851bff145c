#pragma once

// A readable dump of every setting of the global display and button pad, so that two loads can
// be compared as a whole and a difference shows by name.

#include "input/Buttons.h"

#include <string>

namespace testing_support {

// One "Name=value" line per setting, binding, label and the text direction, in field order.
std::string dumpSettings();

// The button pairs bound to the action in the global button pad, as "(first,second)" each.
std::string bindingPairs(Action action);

// The dump of the built-in defaults. It resets the global settings to take it, so a caller that
// needs a file's values loads them again afterwards.
std::string dumpDefaults();

}
