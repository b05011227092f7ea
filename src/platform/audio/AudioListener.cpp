/*
 * Finds the point sound is heard from, falling back from listener to main camera to origin, and
 * works out how loud a voice is there.
 */
#include "platform/audio/AudioListener.h"

#include <algorithm>

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Camera.h"

namespace engine {

Ref<AudioListener> AudioListener::Active() {
    for (const Ref<AudioListener>& listener : Object::FindObjectsOfType<AudioListener>())
        if (listener->isActiveAndEnabled()) return listener;
    return {};
}

Vector3 AudioListener::Position() {
    if (Ref<AudioListener> listener = Active()) return listener->transform()->position();
    if (Ref<Camera> camera = Camera::main()) return camera->transform()->position();
    return Vector3();
}

float AudioListener::Attenuation(const AudioVoice& voice, const Vector3& listener) {
    const float distance = (voice.position - listener).magnitude();
    const float near = std::max(voice.minDistance, 0.0f);
    // Raising far to at least near means the division below runs only when far > near. If they are
    // equal, the factor steps from 1 to 0 just beyond that distance.
    const float far = std::max(voice.maxDistance, near);
    float factor = 1.0f;
    if (distance >= far) {
        factor = distance > near ? 0.0f : 1.0f;
    } else if (distance > near) {
        factor = 1.0f - (distance - near) / (far - near);
    }
    // With distances 2 to 10, a voice at 4 has factor 0.75; a blend of 0.5 gives 0.5 + 0.375 =
    // 0.875.
    const float blend = std::clamp(voice.spatialBlend, 0.0f, 1.0f);
    return 1.0f - blend + blend * factor;
}

ENGINE_REFLECT_DEFINE(AudioListener, EngineType("AudioListener"), Base<Behaviour>());

}  // namespace engine
