/*
 * Turns the built-in value types into save bodies and back. Primitives map to one writer or reader
 * call, flat records go through a compile-time field list, and composite values are built from the
 * bodies of their parts. Bodies hold no field names or tags, so a Write and its Read must name the
 * same parts in the same order. A value of unknown static type is prefixed with a hash, which
 * SaveTypeTable resolves to the handler for the rest.
 */
#include "game/save/ValueSaveHandlers.h"

#include <vector>

#include "game/Platform.h"
#include "game/save/SaveFormatException.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveTypeTable.h"
#include "game/save/SaveWriter.h"

namespace longhaul {

// --- primitives and float records --------------------------------------------------------------

#define LONGHAUL_PRIMITIVE_BODY(T, WRITE, READ)                                             \
    void SaveBody<T>::Write(const T& value, SaveWriter& writer) { writer.WRITE(value); } \
    T SaveBody<T>::Read(SaveReader& reader) { return reader.READ(); }

// A line here defines both halves of one SaveBody, so the two method names must be an inverse
// pair. The header's declaration of the same type holds its key and minimum size.
LONGHAUL_PRIMITIVE_BODY(bool, WriteBool, ReadBool)
LONGHAUL_PRIMITIVE_BODY(uint8_t, WriteByte, ReadByte)
LONGHAUL_PRIMITIVE_BODY(int8_t, WriteSByte, ReadSByte)
LONGHAUL_PRIMITIVE_BODY(char16_t, WriteChar, ReadChar)
LONGHAUL_PRIMITIVE_BODY(int16_t, WriteInt16, ReadInt16)
LONGHAUL_PRIMITIVE_BODY(uint16_t, WriteUInt16, ReadUInt16)
LONGHAUL_PRIMITIVE_BODY(int32_t, WriteInt32, ReadInt32)
LONGHAUL_PRIMITIVE_BODY(uint32_t, WriteUInt32, ReadUInt32)
LONGHAUL_PRIMITIVE_BODY(int64_t, WriteInt64, ReadInt64)
LONGHAUL_PRIMITIVE_BODY(uint64_t, WriteUInt64, ReadUInt64)
LONGHAUL_PRIMITIVE_BODY(float, WriteFloat, ReadFloat)
LONGHAUL_PRIMITIVE_BODY(double, WriteDouble, ReadDouble)
LONGHAUL_PRIMITIVE_BODY(engine::Decimal, WriteDecimal, ReadDecimal)
LONGHAUL_PRIMITIVE_BODY(std::string, WriteString, ReadString)

#undef LONGHAUL_PRIMITIVE_BODY

void SaveBody<engine::DateTime>::Write(const engine::DateTime& value, SaveWriter& writer) {
    // The tick count is the whole body; Read rebuilds the date from it alone.
    writer.WriteInt64(value.ticks);
}
engine::DateTime SaveBody<engine::DateTime>::Read(SaveReader& reader) { return engine::DateTime{reader.ReadInt64()}; }

namespace {

// The field's static type selects the overload and so the stored width: 4 bytes for float and
// int32_t, 1 for uint8_t. Color32 therefore takes 4 bytes in all, where Color takes 16.
void WriteField(SaveWriter& writer, float value) { writer.WriteFloat(value); }
void WriteField(SaveWriter& writer, int32_t value) { writer.WriteInt32(value); }
void WriteField(SaveWriter& writer, uint8_t value) { writer.WriteByte(value); }

// Overloads cannot differ by return type alone, so the reading side selects by template argument.
// The static_assert turns a field of another type into a build error instead of a one-byte read.
template <class F>
F ReadField(SaveReader& reader) {
    if constexpr (std::is_same_v<F, float>) {
        return reader.ReadFloat();
    } else if constexpr (std::is_same_v<F, int32_t>) {
        return reader.ReadInt32();
    } else {
        static_assert(std::is_same_v<F, uint8_t>);
        return reader.ReadByte();
    }
}

// Records whose body is their fields, in the order given.
template <class T, auto... Fields>
struct FieldList {
    // Expands to one WriteField call per listed member, with nothing between them. BoneWeight
    // gives four int32_t and then four floats, 32 bytes, which agrees with its declared minimum
    // size.
    static void Write(const T& value, SaveWriter& writer) { (WriteField(writer, value.*Fields), ...); }
    static T Read(SaveReader& reader) {
        // The record must be default-constructible, since its fields are assigned afterwards.
        // decltype(value.*Fields) is a reference such as float&, so the reference has to be
        // stripped for the type tests in ReadField to match.
        T value;
        // A comma fold runs left to right.
        ((value.*Fields = ReadField<std::remove_cvref_t<decltype(value.*Fields)>>(reader)), ...);
        return value;
    }
};

using Vector2Fields = FieldList<Vector2, &Vector2::x, &Vector2::y>;
using Vector3Fields = FieldList<Vector3, &Vector3::x, &Vector3::y, &Vector3::z>;
using Vector4Fields = FieldList<Vector4, &Vector4::x, &Vector4::y, &Vector4::z, &Vector4::w>;
using QuaternionFields = FieldList<Quaternion, &Quaternion::x, &Quaternion::y, &Quaternion::z, &Quaternion::w>;
using ColorFields = FieldList<Color, &Color::r, &Color::g, &Color::b, &Color::a>;
using Color32Fields = FieldList<Color32, &Color32::r, &Color32::g, &Color32::b, &Color32::a>;
using RectFields = FieldList<Rect, &Rect::x, &Rect::y, &Rect::width, &Rect::height>;
using BoneWeightFields = FieldList<BoneWeight, &BoneWeight::boneIndex0, &BoneWeight::boneIndex1, &BoneWeight::boneIndex2,
                                   &BoneWeight::boneIndex3, &BoneWeight::weight0, &BoneWeight::weight1,
                                   &BoneWeight::weight2, &BoneWeight::weight3>;
using GradientAlphaKeyFields = FieldList<GradientAlphaKey, &GradientAlphaKey::alpha, &GradientAlphaKey::time>;

}  // namespace

// The field list is found by pasting the type's name: Vector2 becomes Vector2Fields. The argument
// must therefore be the unqualified name, and the alias must be spelt to match.
#define LONGHAUL_FIELD_BODY(T)                                                                      \
    void SaveBody<T>::Write(const T& value, SaveWriter& writer) { T##Fields::Write(value, writer); } \
    T SaveBody<T>::Read(SaveReader& reader) { return T##Fields::Read(reader); }

LONGHAUL_FIELD_BODY(Vector2)
LONGHAUL_FIELD_BODY(Vector3)
LONGHAUL_FIELD_BODY(Vector4)
LONGHAUL_FIELD_BODY(Quaternion)
LONGHAUL_FIELD_BODY(Color)
LONGHAUL_FIELD_BODY(Color32)
LONGHAUL_FIELD_BODY(Rect)
LONGHAUL_FIELD_BODY(BoneWeight)
LONGHAUL_FIELD_BODY(GradientAlphaKey)

#undef LONGHAUL_FIELD_BODY

void SaveBody<Bounds>::Write(const Bounds& value, SaveWriter& writer) {
    writer.Write(value.center());
    writer.Write(value.size());
}
Bounds SaveBody<Bounds>::Read(SaveReader& reader) {
    // The centre is read in a statement of its own because C++ does not fix the order in which
    // function arguments are evaluated; two reads inside the call could swap centre and size.
    const Vector3 center = reader.Read<Vector3>();
    return Bounds(center, reader.Read<Vector3>());
}

void SaveBody<Matrix4x4>::Write(const Matrix4x4& value, SaveWriter& writer) {
    // Goes column by column, four floats at a time, giving 64 bytes. Writing rows instead would
    // transpose matrices in existing saves.
    for (int column = 0; column < 4; ++column) writer.Write(value.GetColumn(column));
}
Matrix4x4 SaveBody<Matrix4x4>::Read(SaveReader& reader) {
    Matrix4x4 value;
    for (int column = 0; column < 4; ++column) value.SetColumn(column, reader.Read<Vector4>());
    return value;
}

void SaveBody<GradientColorKey>::Write(const GradientColorKey& value, SaveWriter& writer) {
    // The colour is itself a record, which the WriteField overloads do not take, so this pair is
    // written by hand: 16 bytes of colour, then 4 of time.
    writer.Write(value.color);
    writer.WriteFloat(value.time);
}
GradientColorKey SaveBody<GradientColorKey>::Read(SaveReader& reader) {
    GradientColorKey value;
    value.color = reader.Read<Color>();
    value.time = reader.ReadFloat();
    return value;
}

void SaveBody<Gradient>::Write(const Gradient& value, SaveWriter& writer) {
    writer.WriteArray(value.colorKeys());
    writer.WriteArray(value.alphaKeys());
}
Gradient SaveBody<Gradient>::Read(SaveReader& reader) {
    // Both arrays are read in separate statements, colours first, before the gradient is filled,
    // because SetKeys takes the two lists together.
    const auto colorKeys = reader.ReadArray<GradientColorKey>();
    const auto alphaKeys = reader.ReadArray<GradientAlphaKey>();
    Gradient gradient;
    gradient.SetKeys(std::vector<GradientColorKey>(colorKeys.begin(), colorKeys.end()),
                     std::vector<GradientAlphaKey>(alphaKeys.begin(), alphaKeys.end()));
    return gradient;
}

// --- System.Object ------------------------------------------------------------------------------

ObjectSaveHandler::ObjectSaveHandler() : TypedSaveHandler<Value>(kNoKey) {}

// The handler is looked up before anything is written, so a value without a type or without a
// handler throws with no part of it in the output.
void ObjectSaveHandler::WriteTyped(const Value& value, SaveWriter& writer) const {
    SaveTypeTable::Handler handler = value.type() ? SaveTypeTable::GetHandler(value.type()) : nullptr;
    if (!handler) {
        throw SaveException("Cannot save an object of type " + value.TypeName() + ": no save handler supports it");
    }
    // The hash comes from the handler itself and stands before the body, because ReadTyped needs
    // it to choose who parses the bytes that follow.
    writer.WriteInt32(handler->hash());
    handler->Write(value, writer);
}

Value ObjectSaveHandler::ReadTyped(SaveReader& reader) const {
    const int32_t hash = reader.ReadInt32();
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerByHash(hash);
    if (!handler) {
        Debug::LogError("A saved object names a type this program does not know (hash " + std::to_string(hash) + ")");
        return {};
    }
    return handler->Read(reader);
}

}  // namespace longhaul
