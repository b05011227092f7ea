#pragma once
#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace engine {

enum class LightType { Spot, Directional, Point };

// A light of the scene; a directional light shines along its object's forward axis.
class Light final : public Behaviour {
public:
    LightType type = LightType::Directional;
    Color color = Color::white;
    float intensity = 1.0f;
    // How far a point or spot light reaches (metres); it fades to nothing there.
    float range = 10.0f;
    // A spot light's cone: the whole angle across it, in degrees.
    float spotAngle = 30.0f;
};

// A reflection probe: its enabled switch and the intensity of its reflections.
class ReflectionProbe final : public Behaviour {
public:
    float intensity = 1.0f;
};

ENGINE_REFLECT_DECLARE(LightType);
ENGINE_REFLECT_DECLARE(Light);
ENGINE_REFLECT_DECLARE(ReflectionProbe);

}  // namespace engine
