#pragma once
// The sound source of an object. Headless there is no sound device: a source keeps a log of what
// it was asked to play, and the voice log (AudioVoiceLog) tells per frame which voices sound, at
// which gain, pitch and place; tests and tools read both, a sound back end plays the voices.
#include <string>
#include <vector>

#include "platform/assets/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Component.h"
#include "platform/math/Vector3.h"
#include "platform/reflect/Reflect.h"

namespace engine {

// One request to play: the clip, whether it was a one-shot, the volume and pitch it played at
// (a one-shot's volume is the source volume times its scale) and where the source stood.
struct AudioPlayRecord {
    Ref<AudioClip> clip;
    bool oneShot = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    Vector3 position;
};

// A source volume: clamped to [0, 1] when written, so it reads back clamped.
class AudioVolume {
public:
    AudioVolume(float value = 1.0f) { *this = value; }
    AudioVolume& operator=(float value) {
        value_ = value > 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f);  // NaN reads as 0
        return *this;
    }
    operator float() const { return value_; }
    float get() const { return value_; }

private:
    float value_ = 1.0f;
};

class AudioSource : public Behaviour {
public:
    AudioSource();
    ~AudioSource() override;

    Ref<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = true;
    AudioVolume volume;
    float pitch = 1.0f;
    // 0 plays flat, 1 fully in 3D (attenuated linearly from minDistance to maxDistance).
    float spatialBlend = 0.0f;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    // No group plays at gain 1.
    Ref<AudioMixerGroup> outputAudioMixerGroup;

    // Plays `clip` from its start, loading its data when it was unloaded. A looping clip plays
    // until Stop; any other ends by itself once its length has played at the source's pitch
    // (|pitch| clip seconds per second of the unscaled clock, which goes on while the game is
    // paused; pitch 0 holds it).
    void Play();
    // Stops the clip and every one-shot.
    void Stop();
    // Holds the clip where it is; UnPause goes on from there.
    void Pause();
    void UnPause();
    bool isPaused() const { return playing_ && paused_; }
    // Plays the clip once beside whatever plays, as a voice of its own; a missing clip plays
    // nothing.
    void PlayOneShot(const Ref<AudioClip>& oneShot, float volumeScale = 1.0f);
    // Reading the state advances the play position: the pitch set at the read counts for the
    // time since the previous read. A paused source is not playing.
    bool isPlaying() const;
    // The clip position in seconds.
    float time() const;

    // The linear gain of the output group (1 without one).
    float GroupGain() const { return outputAudioMixerGroup ? outputAudioMixerGroup->Gain() : 1.0f; }
    // The volume as heard: `volume` through the output group's gain.
    float MixedVolume() const { return volume * GroupGain(); }

    // Every request since the source was made, oldest first.
    const std::vector<AudioPlayRecord>& plays() const { return plays_; }

    float GetVolume() const { return volume; }
    void SetVolume(float value) { volume = value; }

private:
    friend class AudioVoiceLog;
    struct OneShot {
        Ref<AudioClip> clip;
        float scale;
        double played;
    };
    void Record(const Ref<AudioClip>& played, bool oneShot, float playedVolume);
    // Moves the clip and the one-shots on to now.
    void Advance() const;

    mutable bool playing_ = false;
    bool paused_ = false;
    mutable double played_ = 0.0;  // clip seconds played since Play
    mutable double clock_ = 0.0;   // unscaled time of the last advance
    mutable std::vector<OneShot> oneShots_;
    std::vector<AudioPlayRecord> plays_;
};

// One sounding voice: a source's clip or one of its one-shots.
struct AudioVoice {
    const AudioSource* source = nullptr;
    Ref<AudioClip> clip;
    bool oneShot = false;
    // Clamped source volume x group gain (x the one-shot's scale).
    float gain = 1.0f;
    float pitch = 1.0f;
    float spatialBlend = 0.0f;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    Vector3 position;
    float time = 0.0f;  // seconds into the clip
};

// The voices of every enabled source of an active object. While recording, each frame's voices
// are kept at the end of the frame.
class AudioVoiceLog {
public:
    struct Frame {
        int frame = 0;
        std::vector<AudioVoice> voices;
    };
    // The voices sounding now, in the order the sources were made.
    static std::vector<AudioVoice> Voices();
    static void StartRecording();
    static void StopRecording();
    static bool recording();
    static const std::vector<Frame>& frames();
    static void Clear();
};

ENGINE_REFLECT_DECLARE(AudioSource);

}  // namespace engine
