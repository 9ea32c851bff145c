#pragma once

#include "audio/AudioPlayer.h"
#include "display/Display.h"
#include "editor/SettingsEditor.h"
#include "input/Input.h"
#include "reading/Document.h"

// The five objects that live for the whole process, built in this order before main runs and
// destroyed in the reverse order.
extern Input input;
extern Display display;
extern AudioPlayer audioPlayer;
extern SettingsEditor settingsEditor;
extern Document document;
