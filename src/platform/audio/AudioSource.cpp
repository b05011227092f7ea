#include "platform/audio/AudioSource.h"

#include <cmath>

#include "platform/core/Transform.h"
#include "platform/time/Time.h"

namespace engine {

void AudioSource::Play() {
    if (!clip) return;
    playing_ = true;
    played_ = 0.0;
    clock_ = Time::unscaledTimeAsDouble();
    Record(clip, false, volume);
}

bool AudioSource::isPlaying() const {
    if (!playing_ || loop || !clip) return playing_;
    const double now = Time::unscaledTimeAsDouble();
    played_ += (now - clock_) * std::fabs(double(pitch));
    clock_ = now;
    if (played_ >= double(clip->length())) playing_ = false;
    return playing_;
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
