#pragma once

// A font file opened for the font engine, which reads it through SDL's reading interface.

#include <SDL/SDL_rwops.h>

#include <string>

// Opens the font file for reading by the font engine; null when it cannot be opened or is not a
// regular file (a pipe named like a font would make the open wait for ever). Closing it through
// SDL_RWclose (or by the font engine, which is given it to close) closes the file.
SDL_RWops* openFontFile(const std::string& path);
