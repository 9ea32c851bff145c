#include "audio/AudioPlayer.h"

#include <cstdlib>

// The paths of the external player, the control pipe and the mixer device: a test's choice
// first, then the environment (so that a desktop run can name the system's own player), then
// the device's paths.

namespace {

std::string& playerOverride()
{
    static std::string path;
    return path;
}

std::string& pipeOverride()
{
    static std::string path;
    return path;
}

std::string& mixerOverride()
{
    static std::string path;
    return path;
}

std::string choosePath(const std::string& chosen, const char* variable, const char* fallback)
{
    if (!chosen.empty())
        return chosen;
    const char* fromEnvironment = std::getenv(variable);
    if (fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return fallback;
}

}

std::string AudioPlayer::playerPath()
{
    return choosePath(playerOverride(), "LUMORA_PLAYER", DefaultPlayerPath);
}

std::string AudioPlayer::pipePath()
{
    return choosePath(pipeOverride(), "LUMORA_FIFO", DefaultPipePath);
}

std::string AudioPlayer::mixerPath()
{
    return choosePath(mixerOverride(), "LUMORA_MIXER", DefaultMixerPath);
}

void AudioPlayer::setPlayerPath(const std::string& path)
{
    playerOverride() = path;
}

void AudioPlayer::setPipePath(const std::string& path)
{
    pipeOverride() = path;
}

void AudioPlayer::setMixerPath(const std::string& path)
{
    mixerOverride() = path;
}
