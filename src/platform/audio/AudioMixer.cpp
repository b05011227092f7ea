/*
 * Works out the loudness of a tree of mixer groups, in decibels, with snapshots that move levels
 * over time and named parameters that override them. A group's gain multiplies its own level with
 * those of its parents, each level coming from LevelOf: a set parameter first, else the snapshot
 * level. Nothing runs per frame: a transition is stored as moves with a start time, evaluated when
 * a level is asked for, and written into the groups' volume once its time is up.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "platform/time/Time.h"

namespace engine {

// 0 dB gives 1, -20 dB gives 0.1 and 20 dB gives 10.
float DecibelsToGain(float decibels) { return std::pow(10.0f, decibels / 20.0f); }

float AudioMixerGroup::Level() const { return mixer_ ? mixer_->LevelOf(*this) : volume; }

float AudioMixerGroup::Gain() const {
    float gain = 1.0f;
    // Multiplying gains adds decibels: a group at -20 under a parent at -20 gives 0.1 * 0.1 =
    // 0.01, which is -40 dB.
    for (const AudioMixerGroup* g = this; g; g = g->parent_.get()) gain *= DecibelsToGain(g->Level());
    return gain;
}

void AudioMixerSnapshot::SetLevel(const Ref<AudioMixerGroup>& group, float decibels) {
    if (!group) return;
    // Replacing an existing entry keeps one level for each group, so a transition makes a single
    // move for it.
    for (Level& level : levels_) {
        if (level.group == group) {
            level.decibels = decibels;
            return;
        }
    }
    levels_.push_back({group, decibels});
}

void AudioMixerSnapshot::TransitionTo(float seconds) {
    if (mixer_) mixer_->TransitionToSnapshot(*this, seconds);
}

AudioMixer::AudioMixer(std::string name) {
    SetName(name);
    master_ = AudioMixerGroup::Create("Master");
}

// The master group receives its reference to the mixer here on first use, not in the constructor.
// AddGroup and AddSnapshot take theirs from it, so they must go through this method and not read
// master_ directly.
const Ref<AudioMixerGroup>& AudioMixer::master() const {
    if (!master_->mixer_) master_->mixer_ = MakeRef(const_cast<AudioMixer*>(this));
    return master_;
}

Ref<AudioMixerGroup> AudioMixer::AddGroup(std::string name, const Ref<AudioMixerGroup>& parent) {
    // A null parent, or one that belongs to another mixer, falls back to the master group.
    const Ref<AudioMixerGroup>& under = parent && parent->mixer_.get() == this ? parent : master();
    Ref<AudioMixerGroup> group = AudioMixerGroup::Create(name);
    group->mixer_ = under->mixer_;
    group->parent_ = under;
    group->path_ = under->path_ + "/" + name;
    under->children_.push_back(group);
    return group;
}

// Walks the tree depth first, parents before children. A group that does not match is still
// searched below.
std::vector<Ref<AudioMixerGroup>> AudioMixer::FindMatchingGroups(std::string_view subPath) const {
    std::vector<Ref<AudioMixerGroup>> found;
    std::vector<const Ref<AudioMixerGroup>*> stack{&master()};
    while (!stack.empty()) {
        const Ref<AudioMixerGroup> group = *stack.back();
        stack.pop_back();
        if (!group) continue;
        if (group->path_.find(subPath) != std::string::npos) found.push_back(group);
        // Pushed in reverse because the stack pops the last one first; children thus come out in
        // the order they were added.
        for (auto it = group->children_.rbegin(); it != group->children_.rend(); ++it) stack.push_back(&*it);
    }
    return found;
}

Ref<AudioMixerGroup> AudioMixer::FindGroup(std::string_view path) const {
    for (const Ref<AudioMixerGroup>& group : FindMatchingGroups(path))
        if (group->path_ == path) return group;
    return {};
}

bool AudioMixer::ExposeParameter(std::string name, const Ref<AudioMixerGroup>& group) {
    // Refusing null groups lets GetFloat dereference p->group, and refusing a used name keeps
    // lookups by name unambiguous.
    if (!group || group->mixer_.get() != this || FindParameter(name)) return false;
    parameters_.push_back({std::move(name), group});
    return true;
}

const AudioMixer::Parameter* AudioMixer::FindParameter(std::string_view name) const {
    for (const Parameter& p : parameters_)
        if (p.name == name) return &p;
    return nullptr;
}

// Overrides the snapshot level without touching the group's volume or any running move, so
// ClearFloat brings back the level the snapshot has reached by then.
bool AudioMixer::SetFloat(std::string_view name, float decibels) {
    Parameter* p = const_cast<Parameter*>(FindParameter(name));
    if (!p) return false;
    p->set = true;
    p->value = decibels;
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& decibels) const {
    const Parameter* p = FindParameter(name);
    if (!p) return false;
    // An unset parameter reports its group's current level, part-way through a transition if one
    // is running.
    decibels = p->set ? p->value : SnapshotLevel(*p->group);
    return true;
}

bool AudioMixer::ClearFloat(std::string_view name) {
    Parameter* p = const_cast<Parameter*>(FindParameter(name));
    if (!p) return false;
    p->set = false;
    return true;
}

std::vector<std::string> AudioMixer::exposedParameters() const {
    std::vector<std::string> names;
    for (const Parameter& p : parameters_) names.push_back(p.name);
    return names;
}

Ref<AudioMixerSnapshot> AudioMixer::AddSnapshot(std::string name) {
    Ref<AudioMixerSnapshot> snapshot = Object::Create<AudioMixerSnapshot>(std::move(name));
    snapshot->mixer_ = master()->mixer_;
    snapshots_.push_back(snapshot);
    return snapshot;
}

Ref<AudioMixerSnapshot> AudioMixer::FindSnapshot(std::string_view name) const {
    for (const Ref<AudioMixerSnapshot>& s : snapshots_)
        if (s->name() == name) return s;
    return {};
}

// Reads the mode saved when the transition began, so changing updateMode midway does not mix two
// clocks.
double AudioMixer::Now() const {
    return moveMode_ == AudioMixerUpdateMode::UnscaledTime ? Time::unscaledTimeAsDouble() : Time::timeAsDouble();
}

void AudioMixer::TransitionToSnapshot(const AudioMixerSnapshot& snapshot, float seconds) {
    if (snapshot.mixer_.get() != this) return;
    // Each group starts from where it stands now, mid-transition included.
    std::vector<Move> moves;
    for (const AudioMixerSnapshot::Level& level : snapshot.levels_)
        if (level.group && level.group->mixer_.get() == this) moves.push_back({level.group, SnapshotLevel(*level.group), level.decibels});
    for (const Move& m : moves_) {
        if (!m.group) continue;
        const bool named = std::any_of(moves.begin(), moves.end(), [&](const Move& n) { return n.group == m.group; });
        if (!named) m.group->volume = SnapshotLevel(*m.group);
    }
    moves_ = std::move(moves);
    // Set before Now() is called, since Now() picks its clock by moveMode_.
    moveMode_ = updateMode;
    moveStart_ = Now();
    moveSeconds_ = seconds;
    // Zero or negative seconds take effect here at once, without waiting for a level to be read.
    Settle();
}

// Ends a finished transition by storing the target levels. Until then volume keeps its earlier
// value, so code that needs the current level must go through SnapshotLevel.
void AudioMixer::Settle() const {
    if (moves_.empty()) return;
    if (moveSeconds_ > 0.0f && float((Now() - moveStart_) / double(moveSeconds_)) < 1.0f) return;
    for (const Move& m : moves_)
        if (m.group) m.group->volume = m.to;
    moves_.clear();
}

float AudioMixer::SnapshotLevel(const AudioMixerGroup& group) const {
    Settle();
    for (const Move& m : moves_) {
        if (m.group.get() != &group) continue;
        // Moves remain after Settle only if moveSeconds_ is above 0, so the division is valid.
        // From -20 to 0 over 2 seconds, the level after 0.5 seconds is -20 + 20 * 0.25 = -15.
        const float t = std::clamp(float((Now() - moveStart_) / double(moveSeconds_)), 0.0f, 1.0f);
        return m.from + (m.to - m.from) * t;
    }
    return group.volume;
}

float AudioMixer::LevelOf(const AudioMixerGroup& group) const {
    // If several set parameters drive the same group, the one exposed first wins.
    for (const Parameter& p : parameters_)
        if (p.set && p.group.get() == &group) return p.value;
    return SnapshotLevel(group);
}

// Of the group's members, only volume is registered as a field.
ENGINE_REFLECT_DEFINE(AudioMixerGroup, "AudioMixerGroup", Base<Object>(), Field("volume", &AudioMixerGroup::volume));
ENGINE_REFLECT_DEFINE(AudioMixerSnapshot, "AudioMixerSnapshot", Base<Object>());
ENGINE_REFLECT_DEFINE(AudioMixer, "AudioMixer", Base<Object>());

}  // namespace engine
