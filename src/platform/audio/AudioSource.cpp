#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <vector>

#include "platform/core/Transform.h"

namespace engine {

float AudioMixerGroup::ChainVolume(const Ref<AudioMixerGroup>& group) {
    float product = 1.0f;
    std::vector<const AudioMixerGroup*> seen;
    for (const AudioMixerGroup* g = group.get(); g; g = g->parent.get()) {
        if (std::find(seen.begin(), seen.end(), g) != seen.end()) break;
        seen.push_back(g);
        product *= std::clamp(g->volume, 0.0f, 1.0f);
    }
    return product;
}

float AudioSource::MixedVolume() const {
    return std::clamp(volume, 0.0f, 1.0f) * AudioMixerGroup::ChainVolume(outputAudioMixerGroup);
}

void AudioSource::Play() {
    if (!clip) return;
    playing_ = true;
    paused_ = false;
    Record(clip, false, volume);
}

void AudioSource::PlayOneShot(const Ref<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot) return;
    Record(oneShot, true, volume * volumeScale);
}

void AudioSource::Record(const Ref<AudioClip>& played, bool oneShot, float playedVolume) {
    AudioPlayRecord record;
    record.clip = played;
    record.oneShot = oneShot;
    record.volume = playedVolume;
    record.pitch = pitch;
    if (Ref<Transform> t = transform()) record.position = t->position();
    plays_.push_back(std::move(record));
}

ENGINE_REFLECT_DEFINE(AudioMixerGroup, "AudioMixerGroup", Base<Object>(), Field("volume", &AudioMixerGroup::volume),
                      Field("parent", &AudioMixerGroup::parent));
ENGINE_REFLECT_DEFINE(AudioSource, EngineType("AudioSource"), Base<Behaviour>(), Field("clip", &AudioSource::clip),
                      Field("loop", &AudioSource::loop), Field("playOnAwake", &AudioSource::playOnAwake),
                      Field("volume", &AudioSource::volume), Field("pitch", &AudioSource::pitch),
                      Field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup),
                      Field("spatialBlend", &AudioSource::spatialBlend), Field("minDistance", &AudioSource::minDistance),
                      Field("maxDistance", &AudioSource::maxDistance));

}  // namespace engine
