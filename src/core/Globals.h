#pragma once

// The five objects that live for the whole process, built in this order before main runs and
// destroyed in the reverse order (their definitions are in shell/Globals.cpp). Only declared here,
// so that any part of the program can name them without depending on the shell; a file that uses
// one includes the header of its class as well.
class Input;
class Display;
class AudioPlayer;
class SettingsEditor;
class Document;

extern Input input;
extern Display display;
extern AudioPlayer audioPlayer;
extern SettingsEditor settingsEditor;
extern Document document;
