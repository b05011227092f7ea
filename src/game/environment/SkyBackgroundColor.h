#pragma once
// Tints the background of a set of cameras between a night and a day colour by the sun's
// intensity: applied on enable and on every clock tick, so the background follows the sun's fades
// in steps. The sky those cameras clear to (their own sky material, else the scene's) follows
// alike: the same colour at its zenith, and a horizon colour between a night and a day one at its
// horizon.
#include <vector>

#include "game/Platform.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Camera;
}  // namespace engine

namespace longhaul {

class SkyBackgroundColor : public MonoBehaviour {
public:
    Color dayColor{133.0f / 255.0f, 188.0f / 255.0f, 229.0f / 255.0f, 1.0f};
    Color nightColor{10.0f / 255.0f, 20.0f / 255.0f, 40.0f / 255.0f, 1.0f};
    Color dayHorizonColor{0.74f, 0.83f, 0.92f, 1.0f};
    Color nightHorizonColor{0.06f, 0.08f, 0.13f, 1.0f};
    Color currentColor;
    Color currentHorizonColor;
    std::vector<Ref<Camera>> cameras;

    void OnEnable() override;
    void OnDisable() override;

    // clamp(normalised sun intensity x 1.4 - 0.3, 0, 1): 0 up to about 0.214, 1 from about 0.929.
    static float DaylightFactor(float normalizedSunIntensity);
    // The factor of the scene's day/night manager; full daylight (1) without one, as the manager
    // reads a missing sun as full intensity.
    static float GetDaylightFactor();
    void Apply();
};

ENGINE_REFLECT_DECLARE(SkyBackgroundColor);

}  // namespace longhaul
