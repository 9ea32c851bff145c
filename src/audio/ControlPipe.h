#pragma once

#include <string>

// The named pipe through which the running player takes its slave-mode commands. The pipe lives
// in a folder every user may write to, so it is created by us with mode 0600 and written only
// when it is still a pipe of our own, never through a link and never waiting for a reader.

// Creates the pipe unless it is there already. Reports on the standard error stream when it
// cannot be made, or when something that is not our own pipe holds the name.
void createControlPipe(const std::string& path);

enum class PipeSend {
    Sent,      // The whole command went into the pipe.
    NoReader,  // No player has the pipe open: the command was skipped.
    Refused,   // Missing, not a pipe, not ours, a link, or full: nothing was written.
};

// Writes the command's bytes (a line, with its line feed) into the pipe.
PipeSend sendPipeCommand(const std::string& path, const std::string& command);
