#pragma once
// A colour gradient over 0..1 built from colour keys and alpha keys.
#include <vector>

#include "platform/math/Color.h"

namespace engine {

struct GradientColorKey {
    Color color;
    float time = 0.0f;
};

struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;
};

enum class GradientMode {
    Blend,  // linear blend between neighbouring keys
    Fixed,  // each key's value holds from the previous key's time up to its own
};

class Gradient {
public:
    // White and opaque: colour keys white at 0 and 1, alpha keys 1 at 0 and 1.
    Gradient();

    GradientMode mode = GradientMode::Blend;

    const std::vector<GradientColorKey>& colorKeys() const { return colorKeys_; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return alphaKeys_; }
    // Keys are kept sorted by time.
    void SetColorKeys(std::vector<GradientColorKey> keys);
    void SetAlphaKeys(std::vector<GradientAlphaKey> keys);
    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);

    // The colour at time t (clamped to 0..1). Before the first key or after the last one, that
    // key's value. With no colour keys the colour is white; with no alpha keys, opaque.
    Color Evaluate(float t) const;

private:
    std::vector<GradientColorKey> colorKeys_;
    std::vector<GradientAlphaKey> alphaKeys_;
};

}  // namespace engine
