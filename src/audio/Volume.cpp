/*
 * Changes the volume within 0 to 100 and passes it to the mixer device.
 */
#include "audio/AudioPlayer.h"
#include "audio/Volume.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/soundcard.h>
#include <unistd.h>

int32_t mixerVolumeValue(int32_t volume)
{
    // Both bytes get the same level: 50 gives 50 + 12800 = 12850, which is 0x3232.
    return volume + 256 * volume;
}

void AudioPlayer::changeVolume(int delta)
{
    // Widened so that no delta can overflow before the limits apply.
    long long wanted = static_cast<long long>(volume) + delta;
    volume = static_cast<int32_t>(std::clamp(wanted, 0LL, 100LL));

    int value = mixerVolumeValue(volume);
    int fd = open(mixerPath().c_str(), O_WRONLY | O_CLOEXEC);
    // The new volume is kept even when this write fails.
    if (fd < 0 || ioctl(fd, SOUND_MIXER_WRITE_VOLUME, &value) < 0)
        fprintf(stderr, "Failed opening mixer for write - VOLUME\n");
    if (fd >= 0)
        close(fd);
}
