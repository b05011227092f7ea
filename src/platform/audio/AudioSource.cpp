/*
 * Tracks what each source plays, with no sound device, by counting clip seconds against the
 * unscaled clock. Nothing ticks a source: Play sets its position and clock, and Advance adds the
 * elapsed time when isPlaying, time, Pause or PlayOneShot is called. Sources enter a shared list
 * when constructed and leave it when destroyed; AudioVoiceLog::Voices walks that list and builds a
 * voice for a sounding clip and one for each live one-shot. While recording, a player loop hook
 * stores those voices at the end of the frame.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Reset.h"
#include "platform/core/Transform.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"

namespace engine {
namespace {

struct VoiceLogState {
    std::vector<AudioSource*> sources;  // live sources in the order they were made
    std::vector<AudioVoiceLog::Frame> frames;
    // Zero means not recording; StartRecording and StopRecording test it, so a repeated call does
    // nothing.
    int hookId = 0;
};

// Never destroyed: sources still alive when the program exits (the object registry's own static
// state deletes them) unlist themselves from it.
VoiceLogState& Log() {
    static VoiceLogState& state = *new VoiceLogState;
    return state;
}

// The player loop's reset drops the hook; the frames go with it.
ResetHook resetHook([] {
    Log().frames.clear();
    Log().hookId = 0;
});

}  // namespace

AudioSource::AudioSource() { Log().sources.push_back(this); }

AudioSource::~AudioSource() {
    std::vector<AudioSource*>& sources = Log().sources;
    sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
}

void AudioSource::Play() {
    if (!clip) return;
    if (!clip->loaded()) clip->LoadAudioData();
    playing_ = true;
    paused_ = false;
    played_ = 0.0;
    clock_ = Time::unscaledTimeAsDouble();
    Record(clip, false, volume);
}

void AudioSource::Stop() {
    // played_ keeps its old value, but time() gives 0 once both flags are clear.
    playing_ = false;
    paused_ = false;
    oneShots_.clear();
}

void AudioSource::Pause() {
    if (paused_) return;
    // Brings the position up to now first, so a clip that has already run out ends here and is not
    // paused.
    Advance();
    if (playing_) paused_ = true;  // only a playing source pauses
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    // Restarts the clock, so that the next Advance does not add the time spent paused.
    clock_ = Time::unscaledTimeAsDouble();
}

void AudioSource::Advance() const {
    const double now = Time::unscaledTimeAsDouble();
    // While paused the step is 0 but the clock still moves on; one-shots are held along with the
    // clip.
    const double step = paused_ ? 0.0 : now - clock_;
    clock_ = now;
    if (step <= 0.0) return;
    // The sign of the pitch is dropped: half a second at pitch -2 adds 1 clip second.
    const double clipStep = step * std::fabs(double(pitch));
    if (playing_ && clip) {
        played_ += clipStep;
        if (loop) {
            const double length = double(clip->length());
            // Keeps the remainder, so a late read still lands in the right place: 7.5 played
            // seconds of a 3 second clip become 1.5.
            if (length > 0.0) played_ = std::fmod(played_, length);
        } else if (played_ >= double(clip->length())) {
            playing_ = false;
        }
    }
    for (OneShot& shot : oneShots_) shot.played += clipStep;
    // One-shots end by their own clip's length, whatever `loop` says.
    std::erase_if(oneShots_, [](const OneShot& s) { return s.played >= double(s.clip->length()); });
}

bool AudioSource::isPlaying() const {
    Advance();
    return playing_ && !paused_;
}

float AudioSource::time() const {
    Advance();
    return playing_ || paused_ ? float(played_) : 0.0f;
}

void AudioSource::PlayOneShot(const Ref<AudioClip>& oneShot, float volumeScale) {
    if (!oneShot) return;
    // Must come before the new entry is added, or the time since the last advance would count as
    // already played by it.
    Advance();
    if (!oneShot->loaded()) oneShot->LoadAudioData();
    // Stores the scale, not the product, so later changes of the source volume still reach the
    // voice; the record below keeps the product at this moment.
    oneShots_.push_back({oneShot, volumeScale, 0.0});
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

std::vector<AudioVoice> AudioVoiceLog::Voices() {
    std::vector<AudioVoice> voices;
    for (const AudioSource* source : Log().sources) {
        if (!source->gameObject() || !source->isActiveAndEnabled()) continue;
        // isPlaying advances the source and drops finished one-shots, so it has to run before
        // oneShots_ and played_ are read.
        const bool clipSounds = source->isPlaying();
        if (!clipSounds && source->oneShots_.empty()) continue;
        AudioVoice voice;
        voice.source = source;
        voice.pitch = source->pitch;
        voice.spatialBlend = source->spatialBlend;
        voice.minDistance = source->minDistance;
        voice.maxDistance = source->maxDistance;
        if (Ref<Transform> t = source->transform()) voice.position = t->position();
        const float gain = source->volume * source->GroupGain();
        if (clipSounds) {
            voice.clip = source->clip;
            voice.gain = gain;
            voice.time = float(source->played_);
            voices.push_back(voice);
        }
        for (const AudioSource::OneShot& shot : source->oneShots_) {
            voice.clip = shot.clip;
            voice.oneShot = true;
            // With volume 0.5, group gain 0.5 and scale 0.8 the voice gets 0.2.
            voice.gain = gain * shot.scale;
            voice.time = float(shot.played);
            voices.push_back(voice);
        }
    }
    return voices;
}

void AudioVoiceLog::StartRecording() {
    VoiceLogState& log = Log();
    if (log.hookId != 0) return;
    log.hookId = PlayerLoop::AddHook(LoopPhase::EndOfFrame,
                                     [] { Log().frames.push_back({Time::frameCount(), AudioVoiceLog::Voices()}); });
}

void AudioVoiceLog::StopRecording() {
    VoiceLogState& log = Log();
    if (log.hookId == 0) return;
    PlayerLoop::RemoveHook(log.hookId);
    // The recorded frames stay readable until Clear or a player loop reset.
    log.hookId = 0;
}

bool AudioVoiceLog::recording() { return Log().hookId != 0; }
const std::vector<AudioVoiceLog::Frame>& AudioVoiceLog::frames() { return Log().frames; }
void AudioVoiceLog::Clear() { Log().frames.clear(); }

ENGINE_REFLECT_DEFINE(AudioSource, EngineType("AudioSource"), Base<Behaviour>(), Field("clip", &AudioSource::clip),
                      Field("loop", &AudioSource::loop), Field("playOnAwake", &AudioSource::playOnAwake),
                      Property("volume", &AudioSource::GetVolume, &AudioSource::SetVolume),
                      Field("pitch", &AudioSource::pitch), Field("spatialBlend", &AudioSource::spatialBlend),
                      Field("minDistance", &AudioSource::minDistance), Field("maxDistance", &AudioSource::maxDistance),
                      Field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup));

}  // namespace engine
