#include "audio/AudioPlayer.h"

// Placeholder until the music player lands.
AudioPlayer::AudioPlayer(Display& displayObject) : display(displayObject) { }
AudioPlayer::~AudioPlayer() { }
void AudioPlayer::scanFolder(const std::string&) { }
void AudioPlayer::load(const std::string&) { }
void AudioPlayer::play() { }
void AudioPlayer::togglePause() { }
void AudioPlayer::stop() { }
void AudioPlayer::onMusicFinished() { }
void AudioPlayer::changeVolume(int) { }
void AudioPlayer::showPlayer() { }
void AudioPlayer::drawVolumeMeter() { }
void AudioPlayer::drawButton(int, int, int, bool) { }
