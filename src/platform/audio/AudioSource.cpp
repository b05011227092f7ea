#include "platform/audio/AudioSource.h"

#include "platform/core/Transform.h"

namespace engine {

void AudioSource::Play() {
    if (!clip) return;
    playing_ = true;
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

ENGINE_REFLECT_DEFINE(AudioMixerGroup, "AudioMixerGroup", Base<Object>());
ENGINE_REFLECT_DEFINE(AudioSource, EngineType("AudioSource"), Base<Behaviour>(), Field("clip", &AudioSource::clip),
                      Field("loop", &AudioSource::loop), Field("playOnAwake", &AudioSource::playOnAwake),
                      Field("volume", &AudioSource::volume), Field("pitch", &AudioSource::pitch),
                      Field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup));

}  // namespace engine
