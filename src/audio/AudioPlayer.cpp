#include "audio/AudioPlayer.h"

#include "audio/ControlPipe.h"
#include "browser/FileBrowser.h"
#include "display/Display.h"
#include "input/Input.h"

#include <cstdio>
#include <cstring>

std::atomic<bool> AudioPlayer::s_trackEnded { false };

namespace {

// Names that contain one of these texts, in lower case, are music files.
const char* const MusicExtensions[] = { ".ogg", ".wma", ".m3u", ".mp2", ".mp3", ".rm", ".flv", ".flac" };

// Music volume given to the mixer and the sound card's level after every scan.
constexpr int ScanVolume = 40;

// An entry whose player ends sooner than this after its start did not play.
constexpr uint32_t QuickEndMilliseconds = 1000;

}

AudioPlayer::AudioPlayer(Display& displayObject)
    : display(displayObject)
{
    playlist.clear();
    paused = false;
    playing = false;
    // The mixer's own sound output is never opened. The program makes no sound itself: the
    // player is started and watched as our own child (the mixer's music command is only used for
    // its handles, which need no output), and an open output would hold the sound device for the
    // program's whole life, playing silence, where the player needs it, and wake its audio thread
    // once per buffer. The finished hook stays registered; without an output it never fires.
    Mix_HookMusicFinished(&AudioPlayer::onMusicFinished);
    music = nullptr;
    // A player that ends wakes a waiting screen, which then moves on to the next entry.
    Input::wakeWhenChildrenEnd();
    // Every screen polls the button pad in its own loop; servicing the player there lets the
    // next track start while the user reads, browses or edits, always on the main thread. A
    // waiting poll ends when the entry or the state the player view shows has changed.
    display.input.setPollHook([this] {
        const int32_t entry = currentIndex;
        const bool wasPlaying = playing;
        const bool wasPaused = paused;
        serviceFinished();
        return currentIndex != entry || playing != wasPlaying || paused != wasPaused;
    });
}

AudioPlayer::~AudioPlayer()
{
    display.input.setPollHook({});
    m_process.terminate();
    Mix_HookMusicFinished(nullptr);
    if (music)
        Mix_FreeMusic(music);
    music = nullptr;
    playlist.clear();
}

void AudioPlayer::scanFolder(const std::string& folder)
{
    playlist.clear();
    FileBrowser listing(display);
    for (const char* extension : MusicExtensions)
        listing.addFilter(extension);
    listing.listFiles(folder);

    m_pipe.prepare(pipePath());

    // The listing starts with the folder's own "." entry, which is no music.
    for (int i = 0; i < listing.entryCount(); ++i) {
        std::string name = listing.entryName(i);
        if (name != ".")
            playlist.push_back(folder + "/" + name);
    }

    volume = ScanVolume;
    Mix_VolumeMusic(ScanVolume);
    currentIndex = 0;
}

void AudioPlayer::load(const std::string& path)
{
    size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);

    if (m_pipe.path().empty())
        m_pipe.prepare(pipePath());
    std::string command = playerPath() + " -slave -input file=" + m_pipe.path();
    if (extension == "m3u")
        command += " -playlist";

    // The mixer keeps its own copy of the command and gives a handle without reading the file;
    // the handle stands for the loaded entry until it is stopped.
    Mix_SetMusicCMD(command.c_str());
    if (music)
        Mix_FreeMusic(music);
    music = Mix_LoadMUS(path.c_str());
    if (!music)
        fprintf(stderr, "Error: %s\n", Mix_GetError());
    m_loadedCommand = command;
    m_loadedPath = path;
}

bool AudioPlayer::currentIndexIsValid() const
{
    return currentIndex >= 0 && static_cast<size_t>(currentIndex) < playlist.size();
}

void AudioPlayer::play()
{
    if (playlist.empty() || playing)
        return;
    // Played by the user: a new round for the entries that cannot play.
    m_quickEnds = 0;
    startCurrentEntry();
}

void AudioPlayer::startCurrentEntry()
{
    if (playlist.empty() || playing)
        return;
    if (!currentIndexIsValid())
        currentIndex = 0;
    if (!music)
        load(playlist[static_cast<size_t>(currentIndex)]);
    playing = true;
    paused = false;
    s_trackEnded = false;

    // The mixer would start its music command only with its own output open, holding the sound
    // device the player needs; so the player process is started here, with the same command line
    // and file the mixer would have used.
    if (!music) {
        // The load said why; nothing plays, and the view says so.
        stop();
        return;
    }
    m_startTicks = display.input.ticks();
    int error = m_process.start(m_loadedCommand, m_loadedPath);
    if (error != 0) {
        // No player (the device's player path is often absent) or one that cannot run: nothing
        // plays, the view shows the music stopped, and the next entry is not tried, as it would
        // fail the same way.
        const std::vector<std::string> fields = PlayerProcess::splitCommandLine(m_loadedCommand);
        fprintf(stderr, "Error: couldn't start the player %s: %s\n", fields.empty() ? "" : fields[0].c_str(),
            strerror(error));
        stop();
    }
}

void AudioPlayer::togglePause()
{
    if (!playing)
        return;
    if (m_pipe.send("pause\n") == PipeSend::Sent)
        paused = !paused;
}

void AudioPlayer::stop()
{
    if (!playing)
        return;
    playing = false;
    m_process.terminate();
    if (music)
        Mix_FreeMusic(music);
    music = nullptr;
}

void AudioPlayer::onMusicFinished()
{
    s_trackEnded = true;
}

void AudioPlayer::serviceFinished()
{
    if (m_process.reapIfEnded())
        s_trackEnded = true;
    if (!s_trackEnded.exchange(false))
        return;
    // A track that ends after the user stopped it starts nothing.
    if (!playing)
        return;
    const bool quick = display.input.ticks() - m_startTicks < QuickEndMilliseconds;
    m_quickEnds = quick ? m_quickEnds + 1 : 0;
    stop();
    ++currentIndex;
    if (!currentIndexIsValid())
        currentIndex = 0;
    // Players that end at once (files it cannot play, a player that fails to start) would
    // otherwise be started one after another without end.
    if (!playlist.empty() && m_quickEnds >= playlist.size()) {
        m_quickEnds = 0;
        fprintf(stderr, "Error: every entry of the playlist ended within a second; the music stops\n");
        return;
    }
    startCurrentEntry();
}

void AudioPlayer::stepEntry(int direction)
{
    const int32_t size = static_cast<int32_t>(playlist.size());
    if (direction < 0) {
        --currentIndex;
        if (currentIndex < 0)
            currentIndex = size - 1;
    } else {
        ++currentIndex;
        if (currentIndex >= size)
            currentIndex = 0;
    }
    if (playing) {
        stop();
        play();
    }
}

void AudioPlayer::sendTrackStep(int direction)
{
    // Any command other than "pause" makes the player play on.
    if (m_pipe.send(direction < 0 ? "pt_step -1\n" : "pt_step +1\n") == PipeSend::Sent)
        paused = false;
}
