#pragma once

#include "audio/ControlPipe.h"
#include "audio/PlayerProcess.h"

#include <SDL/SDL_mixer.h>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class Display;

// Background music through an external media player that this object starts as a child process
// and steers through a named pipe; also the player view and the sound card's volume.
class AudioPlayer {
public:
    explicit AudioPlayer(Display& display);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Rebuilds the playlist from the folder's music files, makes sure the control pipe exists (or
    // chooses a private one when the usual pipe is not ours alone), and resets the volume to 40
    // and the current entry to the first. A running player goes on.
    void scanFolder(const std::string& folder);
    // Chooses the player's command line for the file and takes a music handle for it.
    void load(const std::string& path);
    // Starts the current entry when the playlist has one and nothing is playing.
    void play();
    // Pauses or resumes the running player. The state changes only when the player got the
    // command (a player still starting up, or just gone, has no reader on the pipe).
    void togglePause();
    // Ends the running player and releases the loaded entry.
    void stop();
    // The mixer's finished hook. It may run on the mixer's own thread, so it only records that
    // the track ended; serviceFinished acts on it.
    static void onMusicFinished();
    // Runs on the main thread: when the player has ended on its own (or the hook fired) while
    // playing, stops, moves to the next entry (wrapping to the first) and plays it. Every screen
    // loop calls it once per pass, so that the music goes on while the user reads. After a full
    // round of entries that each ended within a second of its start, nothing in the playlist
    // can play: it stops there, says so once, and leaves the next entry current.
    void serviceFinished();

    // Moves the current entry by one (+1 or -1, wrapping); while playing, the old entry is
    // stopped and the new one played.
    void stepEntry(int direction);
    // Asks the running player to step through its own playlist (+1 or -1). A player that takes
    // the step plays on, paused or not.
    void sendTrackStep(int direction);

    void changeVolume(int delta);
    void showPlayer();
    void drawVolumeMeter();
    enum class Highlight { Off, On };
    void drawButton(int icon, int x, int y, Highlight highlight);

    // Where the external player, the control pipe and the mixer device are. The defaults are the
    // device's own paths; the environment variables LUMORA_PLAYER, LUMORA_FIFO and LUMORA_MIXER
    // override them when set and not empty, and the setters (for tests) override both. Setting an
    // empty text goes back to the environment or the default.
    static std::string playerPath();
    // The pipe wanted; the players are handed the one chosen at the latest scan (controlPipe).
    static std::string pipePath();
    static std::string mixerPath();
    static void setPlayerPath(const std::string& path);
    static void setPipePath(const std::string& path);
    static void setMixerPath(const std::string& path);
    static constexpr const char* DefaultPlayerPath = "/boot/local/apps/mplayer/mplayer.dge";
    static constexpr const char* DefaultPipePath = "/tmp/fifofile";
    static constexpr const char* DefaultMixerPath = "/dev/mixer";
    // The pipe the players are started with and steered through.
    const ControlPipe& controlPipe() const { return m_pipe; }

    Mix_Music* music = nullptr;
    Display& display;
    std::vector<std::string> playlist;
    int32_t currentIndex = 0;
    int32_t volume = 0;
    bool paused = false;
    bool playing = false;

private:
    bool currentIndexIsValid() const;
    // Loads the current entry when needed and starts its player.
    void startCurrentEntry();

    // The command line and the file of the loaded entry, started when it is played.
    std::string m_loadedCommand;
    std::string m_loadedPath;
    PlayerProcess m_process;
    ControlPipe m_pipe;
    // When the running entry was started (ticks of the button pad's clock), and how many entries
    // in a row have ended within a second of their start.
    uint32_t m_startTicks = 0;
    size_t m_quickEnds = 0;

    static std::atomic<bool> s_trackEnded;
};
