#pragma once

#include <cstdint>

// The sound card's master volume as the mixer device takes it: the left level in bits 0-7 and the
// right level in bits 8-15, both the player's volume (0..100).
int32_t mixerVolumeValue(int32_t volume);
