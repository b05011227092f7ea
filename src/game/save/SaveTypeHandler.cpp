/*
 * Gives value handlers their identity (type descriptor, full name, hash) and the fallbacks for
 * reads they do not support. The constructors settle that identity once, from a registered type or
 * an engine-table row. The fallbacks log an error and consume nothing, so the stream stays where
 * it was. The enum handler at the end passes every enum through a 32-bit integer.
 */
#include "game/save/SaveTypeHandler.h"

#include "game/Platform.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveTypeTable.h"
#include "game/save/SaveWriter.h"

namespace longhaul {

SaveHandledType SaveHandledType::Of(const Type* type) {
    if (!type) throw std::invalid_argument("A save type handler needs a type");
    return {type, type->fullName(), type->cppType()};
}

SaveHandledType SaveHandledType::FromEngineTable(std::string_view key, std::type_index cppType) {
    std::string fullName(engine::detail::FindEngineType(key).fullName);
    // Picks up a registration made since this code was written.
    const Type* type = engine::TypeRegistry::FindByFullName(fullName);
    // A registered type of the same name but another C++ type counts as unregistered: the
    // descriptor becomes null, while the name, and so the hash, stays the same.
    if (type && type->cppType() != cppType) type = nullptr;
    return {type, std::move(fullName), cppType};
}

SaveTypeHandler::SaveTypeHandler(const Type* type, uint8_t key) : SaveTypeHandler(SaveHandledType::Of(type), key) {}

// The hash reads handled_, not the moved-from parameter, so handled_ must stay declared before
// hash_.
SaveTypeHandler::SaveTypeHandler(SaveHandledType handled, uint8_t key)
    : handled_(std::move(handled)), key_(key), hash_(SaveTypeTable::HashString(std::string_view(handled_.fullName))) {}

Value SaveTypeHandler::Read(SaveReader&) const {
    LogReadUnsupported();
    return {};
}

void SaveTypeHandler::ReadInto(SaveReader&, Value&) const { LogReadIntoUnsupported(); }

void SaveTypeHandler::ReadIntoComponent(SaveReader&, const Ref<engine::Component>&) const { LogReadIntoUnsupported(); }

void SaveTypeHandler::LogReadUnsupported() const {
    Debug::LogError("Values of type " + typeName() + " cannot be read: the save handler has no read");
}

void SaveTypeHandler::LogReadIntoUnsupported() const {
    Debug::LogError("Values of type " + typeName() + " cannot be read into an existing object: the save handler has "
                    "no self-assigning read");
}

namespace save_detail {
// TypedSaveHandler::Read logs this after the body was consumed, its ReadInto before anything is
// read.
void LogTypeNotDescribed(const std::string& typeName) {
    Debug::LogError("Type " + typeName + " is not registered with the type registry, so its saved values can only "
                    "be read through typed reads");
}
}  // namespace save_detail

// --- EnumSaveHandler ----------------------------------------------------------------------------

EnumSaveHandler::EnumSaveHandler() : SaveTypeHandler(engine::TypeOf<engine::EnumBase>(), kKey) {}

void EnumSaveHandler::Write(const Value& value, SaveWriter& writer) const {
    const Type* type = value.type();
    const Type* int32 = engine::TypeOf<int32_t>();
    // Read returns a plain int32 Value, so accepting one here lets a value that was read be
    // written again.
    if (type == int32) {
        WriteInteger(value.Get<int32_t>(), writer);
        return;
    }
    // An empty value, a non-enum or an enum over, say, uint8_t throws before any byte is written.
    if (!type || !type->IsEnum() || type->underlyingType() != int32) {
        throw engine::BadValueCast("A value of type " + value.TypeName() +
                                   " cannot be saved as an enum: only enums over a 32-bit integer can");
    }
    WriteInteger(static_cast<int32_t>(value.ToInteger()), writer);
}

Value EnumSaveHandler::Read(SaveReader& reader) const { return Value(ReadInteger(reader)); }

void EnumSaveHandler::WriteInteger(int32_t value, SaveWriter& writer) const { writer.WriteInt32(value); }

int32_t EnumSaveHandler::ReadInteger(SaveReader& reader) const { return reader.ReadInt32(); }

}  // namespace longhaul
