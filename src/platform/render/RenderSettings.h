#pragma once
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"

namespace engine {

// The scene's lighting as the drawing back ends read it: one directional sun and an ambient
// colour. Fixed defaults until lights say otherwise: the sun shines down from above the front,
// white at 1.0; the ambient light is 0.4 grey.
class RenderSettings {
public:
    // The direction the sun's light travels (normalised by the reader).
    static inline Vector3 sunDirection{0.0f, -0.8f, 0.6f};
    static inline Color sunColor{1.0f, 1.0f, 1.0f, 1.0f};
    static inline float sunIntensity = 1.0f;
    static inline Color ambientLight{0.4f, 0.4f, 0.4f, 1.0f};

    static void ResetToDefaults();
};

}  // namespace engine
