/*
 * Keeps keyframes sorted by time and evaluates the curve between them. Edits place keys by time
 * alone, and Evaluate relies on that order: it wraps an outside time into the key range, finds the
 * two keys around it and blends them with Interpolate. The static builders only choose keys and
 * tangents for common shapes.
 */
#include "platform/math/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/math/Mathf.h"
#include "platform/reflect/Reflect.h"

namespace engine {
namespace {

bool EarlierKey(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

// Cubic Hermite between two keys, time in [a.time, b.time].
float Interpolate(const Keyframe& a, const Keyframe& b, float time) {
    // Handled first, since an infinite tangent would turn the sum below into infinity or NaN.
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
    float dt = b.time - a.time;
    float s = (time - a.time) / dt;
    float s2 = s * s;
    float s3 = s2 * s;
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    // Tangents are slopes over time, so dt scales them to the 0..1 range of s. Flat keys with
    // values 0 and 10 give 1.5625 a quarter of the way.
    return h00 * a.value + h10 * a.outTangent * dt + h01 * b.value + h11 * b.inTangent * dt;
}

// Brings a time outside [start, end] back inside according to the wrap mode.
float Wrap(float time, float start, float end, WrapMode mode) {
    // For keys from 2 to 5, time 6 becomes 3 with Loop and 4 with PingPong.
    float duration = end - start;
    switch (mode) {
        case WrapMode::Loop: return start + Mathf::Repeat(time - start, duration);
        case WrapMode::PingPong: return start + Mathf::PingPong(time - start, duration);
        default: return Mathf::Clamp(time, start, end);
    }
}

}  // namespace

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
    // Keys with equal times are kept, in the order given, whereas AddKey refuses such a key.
    std::stable_sort(keys.begin(), keys.end(), EarlierKey);
    keys_ = std::move(keys);
}

const Keyframe& AnimationCurve::operator[](int index) const {
    CheckIndex(index, "operator[]");
    return keys_[index];
}

std::vector<Keyframe>::const_iterator AnimationCurve::LowerBound(float time) const {
    return std::lower_bound(keys_.begin(), keys_.end(), Keyframe(time, 0.0f), EarlierKey);
}

int AnimationCurve::AddKey(const Keyframe& key) {
    auto position = LowerBound(key.time);
    if (position != keys_.end() && position->time == key.time) return -1;
    auto inserted = keys_.insert(position, key);
    return static_cast<int>(inserted - keys_.begin());
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
    CheckIndex(index, "MoveKey");
    // Copied first, because key may refer into keys_, which the erase shifts. Erasing before the
    // search keeps the key from colliding with itself.
    Keyframe moved = key;
    Keyframe old = keys_[index];
    keys_.erase(keys_.begin() + index);
    auto position = LowerBound(moved.time);
    if (position != keys_.end() && position->time == moved.time) {
        // With keys at 0, 1 and 2, moving key 0 to time 2 leaves it at time 0 and returns 0;
        // moving it to 1.5 returns 1.
        moved.time = old.time;
        position = LowerBound(moved.time);
    }
    auto inserted = keys_.insert(position, moved);
    return static_cast<int>(inserted - keys_.begin());
}

void AnimationCurve::RemoveKey(int index) {
    CheckIndex(index, "RemoveKey");
    keys_.erase(keys_.begin() + index);
}

void AnimationCurve::CheckIndex(int index, const char* operation) const {
    if (index < 0 || index >= length()) {
        throw std::out_of_range(std::string("AnimationCurve::") + operation + ": key index " + std::to_string(index) +
                                " is not in 0.." + std::to_string(length() - 1));
    }
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    float start = keys_.front().time;
    float end = keys_.back().time;
    // A single key has no range to wrap into, and NaN compares false with everything, so both are
    // answered before the search.
    if (keys_.size() == 1 || std::isnan(time)) return keys_.front().value;
    // Only times strictly outside are wrapped, so a looping curve gives the last key's value at
    // its end time.
    if (time < start) time = Wrap(time, start, end, preWrapMode);
    if (time > end) time = Wrap(time, start, end, postWrapMode);

    // The segment [previous, next) holding time; at or past the last key, its value.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), Keyframe(time, 0.0f), EarlierKey);
    // next is strictly later than time, so dt in Interpolate is positive even when keys share a
    // time; the last of those keys starts the segment.
    if (next == keys_.end()) return keys_.back().value;
    if (next == keys_.begin()) return keys_.front().value;
    return Interpolate(*(next - 1), *next, time);
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    return Linear(timeStart, value, timeEnd, value);
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, valueStart)});
    float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    // The line's own slope at both ends makes the cubic straight. The two outer tangents belong to
    // no segment.
    return AnimationCurve({Keyframe(timeStart, valueStart, 0.0f, slope), Keyframe(timeEnd, valueEnd, slope, 0.0f)});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, valueStart)});
    return AnimationCurve({Keyframe(timeStart, valueStart), Keyframe(timeEnd, valueEnd)});
}

ENGINE_REFLECT_DEFINE(Keyframe, EngineType("Keyframe"), Field("time", &Keyframe::time), Field("value", &Keyframe::value),
               Field("inTangent", &Keyframe::inTangent), Field("outTangent", &Keyframe::outTangent));

ENGINE_REFLECT_DEFINE(WrapMode, EngineType("WrapMode"), Enumerator("Clamp", WrapMode::Clamp), Enumerator("Loop", WrapMode::Loop),
               Enumerator("PingPong", WrapMode::PingPong), Enumerator("ClampForever", WrapMode::ClampForever));

// Keys are written through SetKeys, so a list assigned by reflection gets sorted too.
ENGINE_REFLECT_DEFINE(AnimationCurve, EngineType("AnimationCurve"), Property("keys", &AnimationCurve::keys, &AnimationCurve::SetKeys),
               Field("preWrapMode", &AnimationCurve::preWrapMode), Field("postWrapMode", &AnimationCurve::postWrapMode));

}  // namespace engine
