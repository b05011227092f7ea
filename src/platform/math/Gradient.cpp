#include "platform/math/Gradient.h"

#include <algorithm>

namespace engine {
namespace {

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
    if (next == keys.begin() || next->time == t || mode == GradientMode::Fixed) return value(*next);
    auto previous = next - 1;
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
    color.a = EvaluateKeys(
        alphaKeys_, t, mode, 1.0f, [](const GradientAlphaKey& key) { return key.alpha; },
        [](float a, float b, float f) { return Mathf::LerpUnclamped(a, b, f); });
    return color;
}

}  // namespace engine
