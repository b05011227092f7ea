#pragma once
#include "platform/assets/Material.h"
#include "platform/core/Component.h"
#include "platform/reflect/Reflect.h"

namespace engine {

// The sky a camera on the same object clears to instead of the scene's, when enabled and given
// a material.
//
// A sky material describes the sky the back ends draw: a gradient by the direction looked in,
// from the bottom colour at the horizon (and below it) to the top colour at the zenith; a fog
// band, in heights of the view direction (0 at the horizon, 1 at the zenith), under whose lower
// limit the sky shows only the scene's fog colour and over whose upper one only its gradient (no
// band without either limit, or with the fog off); and the sun's disc, of this angular radius in
// degrees (none without it, or at 0), drawn in the scene sun's light where that sun is seen.
class Skybox final : public Behaviour {
public:
    static constexpr const char* kTopColor = "topColor";
    static constexpr const char* kBottomColor = "bottomColor";
    static constexpr const char* kFogBlendLower = "_FogBlendLower";
    static constexpr const char* kFogBlendUpper = "_FogBlendUpper";
    static constexpr const char* kSunSize = "sunSize";

    Ref<Material> material;
};

ENGINE_REFLECT_DECLARE(Skybox);

}  // namespace engine
