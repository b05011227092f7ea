/*
 * Evaluates colour keys and alpha keys as two separate tracks that share one time and one mode.
 * The setters sort each list by time, and the evaluation depends on that order when it scans for
 * the first key at or after t. The alpha track's result then replaces the alpha of the evaluated
 * colour.
 */
#include "platform/math/Gradient.h"

#include <algorithm>
#include "platform/reflect/Reflect.h"

namespace engine {
namespace {

// The sort is stable, so keys with equal times keep their given order, and the first of them is
// the one found at exactly that time.
template <class Key>
void SortByTime(std::vector<Key>& keys) {
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// The keyed value at t; `value` reads a key's value, `lerp` blends two values.
template <class Key, class Value, class Read, class Blend>
Value EvaluateKeys(const std::vector<Key>& keys, float t, GradientMode mode, Value none, Read value, Blend lerp) {
    if (keys.empty()) return none;
    auto next = std::find_if(keys.begin(), keys.end(), [t](const Key& key) { return key.time >= t; });
    if (next == keys.end()) return value(keys.back());
    // The test for the first key must come before the step back to a previous one. Fixed mode
    // takes the key ahead: with keys at 0, 0.5 and 1, t = 0.6 gives the key at 1.
    if (next == keys.begin() || next->time == t || mode == GradientMode::Fixed) return value(*next);
    auto previous = next - 1;
    // Here t lies strictly between the two times, so the divisor is not zero. Keys at 0.2 and 0.6
    // with t = 0.3 give f = 0.25.
    float f = (t - previous->time) / (next->time - previous->time);
    return lerp(value(*previous), value(*next), f);
}

}  // namespace

Gradient::Gradient()
    : colorKeys_{{Color::white, 0.0f}, {Color::white, 1.0f}}, alphaKeys_{{1.0f, 0.0f}, {1.0f, 1.0f}} {}

void Gradient::SetColorKeys(std::vector<GradientColorKey> keys) {
    SortByTime(keys);
    colorKeys_ = std::move(keys);
}

void Gradient::SetAlphaKeys(std::vector<GradientAlphaKey> keys) {
    SortByTime(keys);
    alphaKeys_ = std::move(keys);
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    SetColorKeys(std::move(colorKeys));
    SetAlphaKeys(std::move(alphaKeys));
}

Color Gradient::Evaluate(float t) const {
    t = Mathf::Clamp01(t);
    Color color = EvaluateKeys(
        colorKeys_, t, mode, Color::white, [](const GradientColorKey& key) { return key.color; },
        [](Color a, Color b, float f) { return Color::LerpUnclamped(a, b, f); });
    // Overwrites the alpha that came from the colour keys, so it has no effect on the result.
    color.a = EvaluateKeys(
        alphaKeys_, t, mode, 1.0f, [](const GradientAlphaKey& key) { return key.alpha; },
        [](float a, float b, float f) { return Mathf::LerpUnclamped(a, b, f); });
    return color;
}

ENGINE_REFLECT_DEFINE(GradientColorKey, EngineType("GradientColorKey"), Field("color", &GradientColorKey::color), Field("time", &GradientColorKey::time));

ENGINE_REFLECT_DEFINE(GradientAlphaKey, EngineType("GradientAlphaKey"), Field("alpha", &GradientAlphaKey::alpha), Field("time", &GradientAlphaKey::time));

ENGINE_REFLECT_DEFINE(GradientMode, EngineType("GradientMode"), Enumerator("Blend", GradientMode::Blend), Enumerator("Fixed", GradientMode::Fixed));

// Both key lists are written through the setters, so keys set by reflection are sorted as well.
ENGINE_REFLECT_DEFINE(Gradient, EngineType("Gradient"), Property("colorKeys", &Gradient::colorKeys, &Gradient::SetColorKeys),
               Property("alphaKeys", &Gradient::alphaKeys, &Gradient::SetAlphaKeys), Field("mode", &Gradient::mode));

}  // namespace engine
