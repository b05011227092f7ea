/*
 * Registers the math types with reflection in one call; a new type must join this list to be
 * included.
 */
#include "platform/math/MathTypes.h"

#include "platform/reflect/EngineTypes.h"
#include "platform/reflect/Reflect.h"

namespace engine {

void RegisterMathTypes() {
    engine::RegisterTypes<Keyframe, WrapMode, AnimationCurve, Bounds, Color, Color32, GradientColorKey, GradientAlphaKey, GradientMode, Gradient, LayerMask, Matrix4x4, Quaternion, Rect, Vector2, Vector3, Vector4>();
}

}  // namespace engine
