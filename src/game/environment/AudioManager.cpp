#include "game/environment/AudioManager.h"

#include "game/core/AudioHelpers.h"

namespace longhaul {

void AudioManager::Awake() {
    if (!oneShotSource) {
        oneShotSource = gameObject()->AddComponent<AudioSource>();
        oneShotSource->playOnAwake = false;
    }
    AudioHelpers::SetOneShotPlayer(&AudioManager::PlayOneShot);
}

bool AudioManager::PlayOneShot(const Ref<AudioClip>& clip, float volume) {
    Ref<AudioManager> manager = GetInstance();
    if (!manager || !clip) return false;
    if (!manager->oneShotSource) manager->oneShotSource = manager->gameObject()->AddComponent<AudioSource>();
    manager->oneShotSource->PlayOneShot(clip, volume);
    return true;
}

ENGINE_REFLECT_DEFINE(AudioManager, "AudioManager", Base<MonoBehaviour>(), Field("oneShotSource", &AudioManager::oneShotSource));

}  // namespace longhaul
