#pragma once
// The built-in handlers of value types: primitives, text, date-time, decimal, the maths types,
// gradients with their keys, and System.Object (the value's run-time type hash, then its body).
// Enums are handled by EnumSaveHandler (SaveTypeHandler.h), textures by Texture2DSaveHandler.
//
// Bodies (little-endian): bool 1 byte; char UTF-8 (1-3 bytes); string 7-bit length + UTF-8;
// decimal lo, mid, hi, flags; DateTime int64 ticks; Vector2/3/4, Quaternion, Color, Rect floats
// in field order; Color32 four bytes; Bounds centre and size (Vector3 each); Matrix4x4 columns 0
// to 3 (Vector4 each); BoneWeight four int32 indices, four float weights; GradientColorKey Color
// and time; GradientAlphaKey alpha and time; Gradient an array of colour keys, then an array of
// alpha keys (count, elements).
#include <bit>
#include <cstdint>
#include <type_traits>
#include <string>
#include <string_view>

#include "game/save/SaveTypeHandler.h"
#include "platform/assets/Mesh.h"
#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Gradient.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/math/Vector4.h"
#include "platform/reflect/DateTime.h"
#include "platform/reflect/Decimal.h"

namespace longhaul {

// The body form of one value type: its key byte, the fewest bytes a body takes, the engine-table
// key naming the type while the type registry does not describe it, and Write/Read.
template <class H>
struct SaveBody;

#define LONGHAUL_SAVE_BODY(H, KEY, MINIMUM, TABLE_KEY)            \
    template <>                                                   \
    struct SaveBody<H> {                                          \
        static constexpr uint8_t kKey = KEY;                      \
        static constexpr std::size_t kMinimumSize = MINIMUM;      \
        static constexpr std::string_view kTableKey = TABLE_KEY;  \
        static void Write(const H& value, SaveWriter& writer);    \
        static H Read(SaveReader& reader);                        \
    }

LONGHAUL_SAVE_BODY(bool, 9, 1, "bool");
LONGHAUL_SAVE_BODY(uint8_t, 0, 1, "uint8_t");
LONGHAUL_SAVE_BODY(int8_t, 32, 1, "int8_t");
LONGHAUL_SAVE_BODY(char16_t, 19, 1, "char16_t");
LONGHAUL_SAVE_BODY(int16_t, 4, 2, "int16_t");
LONGHAUL_SAVE_BODY(uint16_t, 5, 2, "uint16_t");
LONGHAUL_SAVE_BODY(int32_t, 2, 4, "int32_t");
LONGHAUL_SAVE_BODY(uint32_t, 3, 4, "uint32_t");
LONGHAUL_SAVE_BODY(int64_t, 7, 8, "int64_t");
LONGHAUL_SAVE_BODY(uint64_t, 20, 8, "uint64_t");
LONGHAUL_SAVE_BODY(float, 6, 4, "float");
LONGHAUL_SAVE_BODY(double, 8, 8, "double");
LONGHAUL_SAVE_BODY(engine::Decimal, 34, 16, "Decimal");
LONGHAUL_SAVE_BODY(std::string, 1, 1, "std::string");
LONGHAUL_SAVE_BODY(engine::DateTime, 255, 8, "DateTime");
LONGHAUL_SAVE_BODY(engine::Vector2, 10, 8, "Vector2");
LONGHAUL_SAVE_BODY(engine::Vector3, 11, 12, "Vector3");
LONGHAUL_SAVE_BODY(engine::Vector4, 12, 16, "Vector4");
LONGHAUL_SAVE_BODY(engine::Quaternion, 14, 16, "Quaternion");
LONGHAUL_SAVE_BODY(engine::Color, 13, 16, "Color");
LONGHAUL_SAVE_BODY(engine::Color32, 26, 4, "Color32");
LONGHAUL_SAVE_BODY(engine::Rect, 29, 16, "Rect");
LONGHAUL_SAVE_BODY(engine::Bounds, 30, 24, "Bounds");
LONGHAUL_SAVE_BODY(engine::Matrix4x4, 32, 64, "Matrix4x4");
LONGHAUL_SAVE_BODY(engine::BoneWeight, 33, 32, "BoneWeight");
LONGHAUL_SAVE_BODY(engine::GradientColorKey, 255, 20, "GradientColorKey");
LONGHAUL_SAVE_BODY(engine::GradientAlphaKey, 255, 8, "GradientAlphaKey");
LONGHAUL_SAVE_BODY(engine::Gradient, 255, 8, "Gradient");

#undef LONGHAUL_SAVE_BODY

// Numbers whose body is their little-endian bytes (not bool, whose body is any byte, nor char16_t,
// stored in UTF-8).
template <class H>
constexpr bool kSavePlainNumber = (std::is_integral_v<H> || std::is_floating_point_v<H>) &&
                                  !std::is_same_v<H, bool> && !std::is_same_v<H, char16_t> &&
                                  std::endian::native == std::endian::little;

template <class H>
class ValueSaveHandler final : public TypedSaveHandler<H> {
public:
    ValueSaveHandler() : TypedSaveHandler<H>(SaveBody<H>::kKey, SaveBody<H>::kTableKey) {}

    void WriteTyped(const H& value, SaveWriter& writer) const override { SaveBody<H>::Write(value, writer); }
    H ReadTyped(SaveReader& reader) const override { return SaveBody<H>::Read(reader); }
    std::size_t MinimumBodySize() const override { return SaveBody<H>::kMinimumSize; }
    std::size_t PlainSize() const override { return kSavePlainNumber<H> ? sizeof(H) : 0; }
};

using BoolSaveHandler = ValueSaveHandler<bool>;
using ByteSaveHandler = ValueSaveHandler<uint8_t>;
using SByteSaveHandler = ValueSaveHandler<int8_t>;
using CharSaveHandler = ValueSaveHandler<char16_t>;
using ShortSaveHandler = ValueSaveHandler<int16_t>;
using UShortSaveHandler = ValueSaveHandler<uint16_t>;
using IntSaveHandler = ValueSaveHandler<int32_t>;
using UIntSaveHandler = ValueSaveHandler<uint32_t>;
using LongSaveHandler = ValueSaveHandler<int64_t>;
using ULongSaveHandler = ValueSaveHandler<uint64_t>;
using FloatSaveHandler = ValueSaveHandler<float>;
using DoubleSaveHandler = ValueSaveHandler<double>;
using DecimalSaveHandler = ValueSaveHandler<engine::Decimal>;
using StringSaveHandler = ValueSaveHandler<std::string>;
using DateTimeSaveHandler = ValueSaveHandler<engine::DateTime>;
using Vector2SaveHandler = ValueSaveHandler<engine::Vector2>;
using Vector3SaveHandler = ValueSaveHandler<engine::Vector3>;
using Vector4SaveHandler = ValueSaveHandler<engine::Vector4>;
using QuaternionSaveHandler = ValueSaveHandler<engine::Quaternion>;
using ColorSaveHandler = ValueSaveHandler<engine::Color>;
using Color32SaveHandler = ValueSaveHandler<engine::Color32>;
using RectSaveHandler = ValueSaveHandler<engine::Rect>;
using BoundsSaveHandler = ValueSaveHandler<engine::Bounds>;
using Matrix4x4SaveHandler = ValueSaveHandler<engine::Matrix4x4>;
using BoneWeightSaveHandler = ValueSaveHandler<engine::BoneWeight>;
using GradientColorKeySaveHandler = ValueSaveHandler<engine::GradientColorKey>;
using GradientAlphaKeySaveHandler = ValueSaveHandler<engine::GradientAlphaKey>;
using GradientSaveHandler = ValueSaveHandler<engine::Gradient>;

// Values declared as System.Object (an engine::Value): int32 hash of the value's run-time type,
// then the value's body through that type's handler. Writing a value whose type has no handler
// throws SaveException (writing nothing would break the enclosing body); reading a hash without
// a handler logs and gives null.
class ObjectSaveHandler final : public TypedSaveHandler<Value> {
public:
    ObjectSaveHandler();
    void WriteTyped(const Value& value, SaveWriter& writer) const override;
    Value ReadTyped(SaveReader& reader) const override;
    void Write(const Value& value, SaveWriter& writer) const override { WriteTyped(value, writer); }
    Value Read(SaveReader& reader) const override { return ReadTyped(reader); }
    std::size_t MinimumBodySize() const override { return 4; }
};

}  // namespace longhaul
