#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Transform.h"
#include "platform/time/Time.h"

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
    played_ = 0.0;
    clock_ = Time::unscaledTimeAsDouble();
    Record(clip, false, volume);
}

void AudioSource::Advance() const {
    const double now = Time::unscaledTimeAsDouble();
    if (playing_ && !paused_ && !loop && clip) {
        played_ += (now - clock_) * std::fabs(double(pitch));
        if (played_ >= double(clip->length())) playing_ = paused_ = false;
    }
    clock_ = now;
}

void AudioSource::Pause() {
    Advance();
    if (playing_) paused_ = true;
}

void AudioSource::UnPause() {
    Advance();
    paused_ = false;
}

bool AudioSource::isPlaying() const {
    Advance();
    return playing_ && !paused_;
}

bool AudioSource::isPaused() const {
    Advance();
    return playing_ && paused_;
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
