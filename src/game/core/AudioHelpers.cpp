/*
 * Passes one-shot sound requests to a registered player function and logs an error when nothing
 * could be played.
 */
#include "game/core/AudioHelpers.h"

namespace longhaul::AudioHelpers {
namespace {

OneShotPlayer& Player() {
    static OneShotPlayer player = nullptr;
    return player;
}

}  // namespace

void SetOneShotPlayer(OneShotPlayer player) { Player() = player; }

void PlayOneShot(const Ref<AudioClip>& clip, float volume) {
    if (!clip) {
        Debug::LogError("AudioHelpers.PlayOneShot: no clip to play");
        return;
    }
    // A player that returns false gets the same line as a missing one.
    if (!Player() || !Player()(clip, volume)) Debug::LogError("AudioHelpers.PlayOneShot: no audio manager for " + clip->name());
}

}  // namespace longhaul::AudioHelpers
