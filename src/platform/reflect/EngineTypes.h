#pragma once
// Registrations of the built-in types: primitives and the engine's value types. Their names and
// member lists live in EngineTypes.cpp, together with the table of every engine type's run-time
// full name and assembly. Included by Reflect.h.
#include <cstdint>
#include <string>

#include "platform/math/AnimationCurve.h"
#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Gradient.h"
#include "platform/math/LayerMask.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"
#include "platform/reflect/Reflect.h"

namespace engine {

// Registers System.Object, System.Enum and the primitives. The type registry also registers them
// (with the math types) on its first lookup.
void RegisterReflectTypes();

ENGINE_REFLECT_DECLARE(bool);
ENGINE_REFLECT_DECLARE(int8_t);
ENGINE_REFLECT_DECLARE(uint8_t);
ENGINE_REFLECT_DECLARE(char16_t);
ENGINE_REFLECT_DECLARE(int16_t);
ENGINE_REFLECT_DECLARE(uint16_t);
ENGINE_REFLECT_DECLARE(int32_t);
ENGINE_REFLECT_DECLARE(uint32_t);
ENGINE_REFLECT_DECLARE(int64_t);
ENGINE_REFLECT_DECLARE(uint64_t);
ENGINE_REFLECT_DECLARE(float);
ENGINE_REFLECT_DECLARE(double);
ENGINE_REFLECT_DECLARE(std::string);
ENGINE_REFLECT_DECLARE(Decimal);
ENGINE_REFLECT_DECLARE(DateTime);

ENGINE_REFLECT_DECLARE(Vector2);
ENGINE_REFLECT_DECLARE(Vector3);
ENGINE_REFLECT_DECLARE(Vector4);
ENGINE_REFLECT_DECLARE(Quaternion);
ENGINE_REFLECT_DECLARE(Matrix4x4);
ENGINE_REFLECT_DECLARE(Color);
ENGINE_REFLECT_DECLARE(Color32);
ENGINE_REFLECT_DECLARE(Rect);
ENGINE_REFLECT_DECLARE(Bounds);
ENGINE_REFLECT_DECLARE(LayerMask);
ENGINE_REFLECT_DECLARE(Keyframe);
ENGINE_REFLECT_DECLARE(WrapMode);
ENGINE_REFLECT_DECLARE(AnimationCurve);
ENGINE_REFLECT_DECLARE(GradientColorKey);
ENGINE_REFLECT_DECLARE(GradientAlphaKey);
ENGINE_REFLECT_DECLARE(GradientMode);
ENGINE_REFLECT_DECLARE(Gradient);

}  // namespace engine
