#pragma once
#include "platform/core/Object.h"
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"

namespace engine {

class Light;
class Material;

enum class FogMode { Linear, Exponential, ExponentialSquared };

// The scene's lighting as the drawing back ends read it: one directional sun, a three-colour
// ambient, fog and the sky. The sun is `sun` when set, else the first enabled directional light;
// with neither, the fixed defaults below: shining down from above the front, white at 1.0. The
// ambient is 0.4 grey in all three colours until changed.
class RenderSettings {
public:
    static inline Ref<Light> sun;

    // The fixed sun used when no light serves: the direction its light travels (normalised by
    // the reader), its colour and intensity.
    static inline Vector3 sunDirection{0.0f, -0.8f, 0.6f};
    static inline Color sunColor{1.0f, 1.0f, 1.0f, 1.0f};
    static inline float sunIntensity = 1.0f;

    static inline Color ambientSkyColor{0.4f, 0.4f, 0.4f, 1.0f};
    static inline Color ambientEquatorColor{0.4f, 0.4f, 0.4f, 1.0f};
    static inline Color ambientGroundColor{0.4f, 0.4f, 0.4f, 1.0f};
    // The single ambient colour of the first back end: the sky colour under its older name.
    static inline Color& ambientLight = ambientSkyColor;

    static inline bool fog = false;
    static inline Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    static inline float fogDensity = 0.01f;
    static inline FogMode fogMode = FogMode::ExponentialSquared;
    static inline Ref<Material> skybox;

    // The light that serves as the sun (`sun`, else the first enabled directional light of an
    // active object), or none.
    static Ref<Light> ActiveSun();
    // The sun as drawn: from the active sun light, else the fixed values.
    static Vector3 SunDirection();
    static Color SunColor();
    static float SunIntensity();

    static void ResetToDefaults();
};

}  // namespace engine
