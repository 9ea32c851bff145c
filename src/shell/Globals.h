#pragma once

// The five global objects with the full class of each, for the shell, which builds them and uses
// them all, and for the tests.
#include "audio/AudioPlayer.h"
#include "core/Globals.h"
#include "display/Display.h"
#include "editor/SettingsEditor.h"
#include "input/Input.h"
#include "reading/Document.h"
