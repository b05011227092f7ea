#pragma once
// Where the game is heard from: the listener on the main camera. A sound back end places its
// listener at the active AudioListener, or at the main camera when there is none.
#include "platform/core/Component.h"
#include "platform/math/Vector3.h"
#include "platform/reflect/Reflect.h"

namespace engine {

struct AudioVoice;

class AudioListener final : public Behaviour {
public:
    // The first enabled listener of an active object, or none.
    static Ref<AudioListener> Active();
    // The active listener's position, else the main camera's, else the origin.
    static Vector3 Position();
    // The voice's distance factor from `listener`: 1 up to its minimum distance, falling
    // linearly to 0 at its maximum distance, blended with 1 by the voice's spatial blend.
    static float Attenuation(const AudioVoice& voice, const Vector3& listener);
};

ENGINE_REFLECT_DECLARE(AudioListener);

}  // namespace engine
