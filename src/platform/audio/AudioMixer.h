#pragma once
// The audio mixer: a tree of groups, each with a volume in dB, whose linear gain is the product
// of the gains down its path; exposed parameters set group volumes by name and override the
// snapshots, which are named sets of group volumes the mixer moves to over a given time,
// linearly in dB, on the scaled or the unscaled clock.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"
#include "platform/reflect/Reflect.h"

namespace engine {

class AudioMixer;

// 10^(dB / 20).
float DecibelsToGain(float decibels);

// A node of a mixer (or, made on its own, a group with no mixer at gain 1 beside its volume).
class AudioMixerGroup : public Object {
public:
    explicit AudioMixerGroup(std::string name = "") : path_(name) { SetName(std::move(name)); }
    static Ref<AudioMixerGroup> Create(std::string name) { return Object::Create<AudioMixerGroup>(std::move(name)); }

    // The authored volume in dB; snapshots move it, a set exposed parameter overrides it.
    float volume = 0.0f;

    // The names from the root down, joined by '/': "Master/SFX/Engine".
    const std::string& path() const { return path_; }
    AudioMixer* audioMixer() const { return mixer_.get(); }
    AudioMixerGroup* parent() const { return parent_.get(); }
    const std::vector<Ref<AudioMixerGroup>>& children() const { return children_; }

    // The volume in dB now (exposed parameter, running snapshot transition, else `volume`).
    float Level() const;
    // The linear gain: the product of every group's gain from the root down to this one.
    float Gain() const;

private:
    friend class AudioMixer;
    std::string path_;
    Ref<AudioMixer> mixer_;
    Ref<AudioMixerGroup> parent_;
    std::vector<Ref<AudioMixerGroup>> children_;
};

// A named set of group volumes of one mixer.
class AudioMixerSnapshot : public Object {
public:
    explicit AudioMixerSnapshot(std::string name = "") { SetName(std::move(name)); }

    AudioMixer* audioMixer() const { return mixer_.get(); }
    // The volume this snapshot gives the group (dB); groups it does not name keep theirs.
    void SetLevel(const Ref<AudioMixerGroup>& group, float decibels);
    // Moves the mixer to this snapshot over `seconds` (at once for 0 or less).
    void TransitionTo(float seconds);

private:
    friend class AudioMixer;
    struct Level {
        Ref<AudioMixerGroup> group;
        float decibels;
    };
    Ref<AudioMixer> mixer_;
    std::vector<Level> levels_;
};

enum class AudioMixerUpdateMode { Normal, UnscaledTime };

class AudioMixer : public Object {
public:
    explicit AudioMixer(std::string name = "");
    static Ref<AudioMixer> Create(std::string name = "Mixer") { return Object::Create<AudioMixer>(std::move(name)); }

    // Normal follows the scaled clock (held while the time scale is 0); UnscaledTime the
    // unscaled one.
    AudioMixerUpdateMode updateMode = AudioMixerUpdateMode::Normal;

    const Ref<AudioMixerGroup>& master() const;
    // A new group under `parent` (under the master when none is given or it is not this
    // mixer's).
    Ref<AudioMixerGroup> AddGroup(std::string name, const Ref<AudioMixerGroup>& parent = {});
    // The groups whose path contains `subPath`, in tree order (each group before its children).
    std::vector<Ref<AudioMixerGroup>> FindMatchingGroups(std::string_view subPath) const;
    // The group at exactly this path ("Master/SFX"); none when there is none.
    Ref<AudioMixerGroup> FindGroup(std::string_view path) const;

    // Exposes the group's volume under `name`; false when the name is taken or the group is
    // not this mixer's.
    bool ExposeParameter(std::string name, const Ref<AudioMixerGroup>& group);
    // Overrides the parameter's group volume with `decibels` until ClearFloat; false for an
    // unknown name.
    bool SetFloat(std::string_view name, float decibels);
    // The parameter's value: the set value, else the group's level now.
    bool GetFloat(std::string_view name, float& decibels) const;
    bool ClearFloat(std::string_view name);
    std::vector<std::string> exposedParameters() const;

    Ref<AudioMixerSnapshot> AddSnapshot(std::string name);
    Ref<AudioMixerSnapshot> FindSnapshot(std::string_view name) const;
    const std::vector<Ref<AudioMixerSnapshot>>& snapshots() const { return snapshots_; }
    void TransitionToSnapshot(const AudioMixerSnapshot& snapshot, float seconds);

    // The group's level now (see AudioMixerGroup::Level).
    float LevelOf(const AudioMixerGroup& group) const;

private:
    struct Parameter {
        std::string name;
        Ref<AudioMixerGroup> group;
        bool set = false;
        float value = 0.0f;
    };
    struct Move {
        Ref<AudioMixerGroup> group;
        float from;
        float to;
    };
    double Now() const;
    // Ends a transition whose time is up, writing its targets into the group volumes.
    void Settle() const;
    float SnapshotLevel(const AudioMixerGroup& group) const;
    const Parameter* FindParameter(std::string_view name) const;

    Ref<AudioMixerGroup> master_;
    std::vector<Parameter> parameters_;
    std::vector<Ref<AudioMixerSnapshot>> snapshots_;
    mutable std::vector<Move> moves_;
    mutable double moveStart_ = 0.0;
    mutable float moveSeconds_ = 0.0f;
    mutable AudioMixerUpdateMode moveMode_ = AudioMixerUpdateMode::Normal;
};

ENGINE_REFLECT_DECLARE(AudioMixerGroup);
ENGINE_REFLECT_DECLARE(AudioMixerSnapshot);
ENGINE_REFLECT_DECLARE(AudioMixer);

}  // namespace engine
