#pragma once
// The scene's audio manager. So far it owns the one-shot source that interface and gameplay
// sounds play on; music, ambience and the mixer settings come with the sound back end.
#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/audio/AudioSource.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class AudioManager : public SceneSingleton<AudioManager> {
public:
    Ref<AudioSource> oneShotSource;

    // Adds the one-shot source when none is set and hands the one-shot player to AudioHelpers.
    void Awake() override;

    // Plays the clip once on the manager's one-shot source; false (nothing played) without a
    // manager or a clip.
    static bool PlayOneShot(const Ref<AudioClip>& clip, float volume = 1.0f);
};

ENGINE_REFLECT_DECLARE(AudioManager);

}  // namespace longhaul
