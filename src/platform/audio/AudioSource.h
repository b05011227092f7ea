#pragma once
// The sound source of an object and the mixer group it plays into. Headless there is no sound
// device: a source keeps a log of what it was asked to play, which tests and tools read.
#include <string>
#include <vector>

#include "platform/assets/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/math/Vector3.h"
#include "platform/reflect/Reflect.h"

namespace engine {

// A named mixer group; sources name the group they play into.
class AudioMixerGroup : public Object {
public:
    explicit AudioMixerGroup(std::string name = "") { SetName(std::move(name)); }
    static Ref<AudioMixerGroup> Create(std::string name) { return Object::Create<AudioMixerGroup>(std::move(name)); }
};

// One request to play: the clip, whether it was a one-shot, the volume and pitch it played at
// (a one-shot's volume is the source volume times its scale) and where the source stood.
struct AudioPlayRecord {
    Ref<AudioClip> clip;
    bool oneShot = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    Vector3 position;
};

class AudioSource : public Behaviour {
public:
    Ref<AudioClip> clip;
    bool loop = false;
    bool playOnAwake = true;
    float volume = 1.0f;
    float pitch = 1.0f;
    Ref<AudioMixerGroup> outputAudioMixerGroup;

    // Plays `clip` from its start. A looping clip plays until Stop; any other ends by itself once
    // its length has played at the source's pitch (|pitch| clip seconds per second of the
    // unscaled clock, which goes on while the game is paused; pitch 0 holds it).
    void Play();
    void Stop() { playing_ = false; }
    // Plays the clip once beside whatever plays; a missing clip plays nothing.
    void PlayOneShot(const Ref<AudioClip>& oneShot, float volumeScale = 1.0f);
    // Reading the state advances the play position: the pitch set at the read counts for the
    // time since the previous read.
    bool isPlaying() const;

    // Every request since the source was made, oldest first.
    const std::vector<AudioPlayRecord>& plays() const { return plays_; }

private:
    void Record(const Ref<AudioClip>& played, bool oneShot, float playedVolume);

    mutable bool playing_ = false;
    mutable double played_ = 0.0;  // clip seconds played since Play
    mutable double clock_ = 0.0;   // unscaled time of the last advance
    std::vector<AudioPlayRecord> plays_;
};

ENGINE_REFLECT_DECLARE(AudioMixerGroup);
ENGINE_REFLECT_DECLARE(AudioSource);

}  // namespace engine
