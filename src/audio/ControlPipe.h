#pragma once

#include <string>

// The named pipe through which the running player takes its slave-mode commands. The usual pipe
// lives in a folder every user may write to, so the player is only ever handed a pipe that we
// own and nobody else may write: whoever can write to it can steer the player, and the player's
// commands reach as far as running programs. Commands are written without a shell, never through
// a link and never waiting for a reader.

// Makes the pipe (mode 0600) unless something holds the name already. Returns 0 when the path
// is then a pipe of our own that no one else may write, EEXIST when the name holds anything else
// (another user's pipe, a pipe others may write, a link, a file), or mkfifo's error number.
int createControlPipe(const std::string& path);

enum class PipeSend {
    Sent,      // The whole command went into the pipe.
    NoReader,  // No player has the pipe open (or the last one just left): the command was dropped.
    Refused,   // Missing, not a pipe, not ours, a link, or full: nothing was written.
};

// Writes the command's bytes (a line, with its line feed) into the pipe.
PipeSend sendPipeCommand(const std::string& path, const std::string& command);
// Writes the command into a pipe opened for writing. A reader that has left since the open
// gives NoReader, without the broken-pipe signal that would end the program.
PipeSend writePipeCommand(int fd, const std::string& command);

// The pipe handed to the players: the wanted path when it is, or can be made, a private pipe of
// ours; otherwise a pipe in a folder of our own (mode 0700) below "/tmp", which is removed again
// when this object ends.
class ControlPipe {
public:
    ControlPipe() = default;
    ~ControlPipe();
    ControlPipe(const ControlPipe&) = delete;
    ControlPipe& operator=(const ControlPipe&) = delete;

    // Chooses the pipe for the players started from now on. Falling back to a folder of our own
    // is said in one line on the standard error stream. When not even that can be made, the
    // path is "/dev/null": players start but cannot be steered.
    void prepare(const std::string& wantedPath);
    // The chosen pipe; empty until the first prepare.
    const std::string& path() const { return m_path; }
    // The folder of our own, or empty while the wanted path is used.
    const std::string& privateFolder() const { return m_privateFolder; }
    PipeSend send(const std::string& command) const { return sendPipeCommand(m_path, command); }

private:
    void removePrivateFolder();

    std::string m_path;
    std::string m_privateFolder;
};
