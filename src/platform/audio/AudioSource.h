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

// A named mixer group; sources name the group they play into. A group's volume scales every
// source in it and in the groups below it (`parent` leads toward the master group).
class AudioMixerGroup : public Object {
public:
    explicit AudioMixerGroup(std::string name = "") { SetName(std::move(name)); }
    static Ref<AudioMixerGroup> Create(std::string name) { return Object::Create<AudioMixerGroup>(std::move(name)); }

    float volume = 1.0f;  // linear, 0..1
    Ref<AudioMixerGroup> parent;

    // The product of the volumes from `group` up its parents (1 for none). A chain that loops
    // back on itself counts each group once.
    static float ChainVolume(const Ref<AudioMixerGroup>& group);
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
    // 0 plays flat (not placed in the world); above 0 the source is heard from its position.
    float spatialBlend = 0.0f;
    // Metres: full volume up to minDistance, falling linearly to silence at maxDistance.
    float minDistance = 1.0f;
    float maxDistance = 500.0f;

    // Plays `clip` from its start. A looping clip plays until Stop; any other ends by itself once
    // its length has played at the source's pitch (|pitch| clip seconds per second of the
    // unscaled clock, which goes on while the game is paused; pitch 0 holds it).
    void Play();
    void Stop() { playing_ = paused_ = false; }
    // Holds a playing source where it is; UnPause goes on from there.
    void Pause();
    void UnPause();
    bool isPaused() const;
    // Plays the clip once beside whatever plays; a missing clip plays nothing.
    void PlayOneShot(const Ref<AudioClip>& oneShot, float volumeScale = 1.0f);
    // Reading the state advances the play position: the pitch set at the read counts for the
    // time since the previous read. A paused source holds its position; false while paused.
    bool isPlaying() const;
    // The volume as heard: `volume` through the mixer-group chain, clamped to 0..1.
    float MixedVolume() const;

    // Every request since the source was made, oldest first.
    const std::vector<AudioPlayRecord>& plays() const { return plays_; }

private:
    void Record(const Ref<AudioClip>& played, bool oneShot, float playedVolume);

    void Advance() const;

    mutable bool playing_ = false;
    mutable bool paused_ = false;
    mutable double played_ = 0.0;  // clip seconds played since Play
    mutable double clock_ = 0.0;   // unscaled time of the last advance
    std::vector<AudioPlayRecord> plays_;
};

ENGINE_REFLECT_DECLARE(AudioMixerGroup);
ENGINE_REFLECT_DECLARE(AudioSource);

}  // namespace engine
