#pragma once

#include <SDL/SDL_mixer.h>
#include <cstdint>
#include <string>
#include <vector>

class Display;

// Background music through an external media player that the mixer library starts and that is
// steered through a named pipe; also the player view and the sound card's volume.
class AudioPlayer {
public:
    explicit AudioPlayer(Display& display);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    void scanFolder(const std::string& folder);
    void load(const std::string& path);
    void play();
    void togglePause();
    void stop();
    static void onMusicFinished();

    void changeVolume(int delta);
    void showPlayer();
    void drawVolumeMeter();
    void drawButton(int icon, int x, int y, bool highlighted);

    Mix_Music* music = nullptr;
    Display& display;
    std::vector<std::string> playlist;
    int32_t currentIndex = 0;
    int32_t volume = 0;
    bool paused = false;
    bool playing = false;
};
