#pragma once
// A curve of value over time: cubic Hermite segments between keyframes.
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    // Slopes (value per second) arriving at and leaving the key. An infinite tangent makes the
    // segment a step: it holds the earlier key's value until the later key.
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    constexpr Keyframe() = default;
    constexpr Keyframe(float time, float value) : time(time), value(value) {}
    constexpr Keyframe(float time, float value, float inTangent, float outTangent)
        : time(time), value(value), inTangent(inTangent), outTangent(outTangent) {}
};

// What the curve does before its first key (pre) and after its last key (post).
enum class WrapMode {
    Clamp,         // hold the end key's value
    Once = Clamp,
    Loop,          // repeat the curve
    PingPong,      // repeat it forwards, then backwards
    ClampForever,  // hold the end key's value
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

    WrapMode preWrapMode = WrapMode::ClampForever;
    WrapMode postWrapMode = WrapMode::ClampForever;

    // The keys, sorted by time.
    const std::vector<Keyframe>& keys() const { return keys_; }
    void SetKeys(std::vector<Keyframe> keys);
    int length() const { return static_cast<int>(keys_.size()); }
    // An index outside 0..length()-1 throws std::out_of_range.
    const Keyframe& operator[](int index) const;

    // Inserts a key with flat tangents, or the given key. Returns its index, or -1 (and changes
    // nothing) when a key already sits at that time.
    int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
    int AddKey(const Keyframe& key);
    // Replaces the key at `index` with `key` and returns the key's new index. When another key
    // already sits at key.time, the moved key keeps its old time. A bad index throws
    // std::out_of_range.
    int MoveKey(int index, const Keyframe& key);
    // A bad index throws std::out_of_range.
    void RemoveKey(int index);

    // 0 for an empty curve, the key's value for a single key.
    float Evaluate(float time) const;

    // A flat curve from timeStart to timeEnd.
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);
    // A straight line (both tangents are its slope); one key when the times are equal.
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // An ease in and out (flat tangents); one key when the times are equal.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

private:
    void CheckIndex(int index, const char* operation) const;
    // Where a key at `time` goes, and whether one is already there.
    std::vector<Keyframe>::const_iterator LowerBound(float time) const;

    std::vector<Keyframe> keys_;
};

}  // namespace engine
