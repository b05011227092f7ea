#pragma once
// One-shot sounds for code on any floor. The scene's audio manager hands over its player when it
// wakes; until then (or without a manager) a request writes an error line and plays nothing.
#include <string_view>

#include "game/Platform.h"
#include "platform/assets/AudioClip.h"

namespace longhaul::AudioHelpers {

// Plays the clip on the manager's sound source; false when there is no manager or source.
using OneShotPlayer = bool (*)(const Ref<AudioClip>& clip, float volume);

// Sets the player (the audio manager's, on its sound source). It is part of the program: the platform reset
// keeps it.
void SetOneShotPlayer(OneShotPlayer player);
// Plays the clip once at the volume; an error line for a missing clip or manager.
void PlayOneShot(const Ref<AudioClip>& clip, float volume = 1.0f);

}  // namespace longhaul::AudioHelpers
