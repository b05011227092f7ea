#pragma once
// A button's click sound: its authored listener calls Play.
#include "game/Platform.h"
#include "platform/assets/AudioClip.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class UIClickSound : public MonoBehaviour {
public:
    Ref<AudioClip> clip;

    // Plays the clip once; without a clip only an error line is written.
    void Play();
};

ENGINE_REFLECT_DECLARE(UIClickSound);

}  // namespace longhaul
