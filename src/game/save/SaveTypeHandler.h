#pragma once
// The base of every value serializer. A handler knows the body bytes of exactly one type (never
// an entry header) and is named in streams by the 32-bit hash of its type's full name.
//
// Two ways in:
//   - by Value (engine::Value, see platform/reflect/Reflect.h): Write, Read, ReadInto. Used where
//     the type is chosen at run time (the object handler, SaveReader::ReadObject).
//   - typed, through TypedSaveHandler<H>, where H is the held C++ type (int32_t, Vector3,
//     Ref<Texture2D>, std::shared_ptr<Record>). SaveWriter::Write<T> and SaveReader::Read<T>
//     take this way, so it also works for types the type registry does not describe yet.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class SaveWriter;
class SaveReader;

using engine::Ref;
using engine::Type;
using engine::Value;

// The C++ type a held type describes: T for Ref<T> and std::shared_ptr<T>.
template <class H>
struct SaveDescribed {
    using type = H;
};
template <class T>
struct SaveDescribed<Ref<T>> {
    using type = T;
};
template <class T>
struct SaveDescribed<std::shared_ptr<T>> {
    using type = T;
};

// Whether the type registry describes the held type H, so that a Value can hold it.
template <class H>
constexpr bool kSaveReflectable = engine::detail::TypeTraits<H>::reflectable;

// What a handler handles: the registered descriptor when the type registry has one (null
// otherwise), the run-time full name the hash is computed from, and the described C++ type.
struct SaveHandledType {
    const Type* type = nullptr;
    std::string fullName;
    std::type_index cppType = typeid(void);

    // A registered type.
    static SaveHandledType Of(const Type* type);
    // A type with a row in the engine-type table (for example "BoneWeight", "Texture2D") that
    // may not be registered yet: its name comes from the table.
    static SaveHandledType FromEngineTable(std::string_view key, std::type_index cppType);

    // H's registered descriptor, or its engine-table row when it is not registered.
    template <class H>
    static SaveHandledType For(std::string_view engineTableKey) {
        if constexpr (kSaveReflectable<H>) {
            (void)engineTableKey;
            return Of(engine::TypeOf<H>());
        } else {
            return FromEngineTable(engineTableKey, typeid(typename SaveDescribed<H>::type));
        }
    }
};

class SaveTypeHandler {
public:
    static constexpr uint8_t kNoKey = 255;

    virtual ~SaveTypeHandler() = default;
    SaveTypeHandler(const SaveTypeHandler&) = delete;
    SaveTypeHandler& operator=(const SaveTypeHandler&) = delete;

    // The built-in key byte (255 = none); several handlers may share one.
    uint8_t key() const { return key_; }
    // SaveTypeTable::HashTypeName of the type, computed once.
    int32_t hash() const { return hash_; }
    // The registered descriptor, or null while the type registry does not describe the type.
    const Type* type() const { return handled_.type; }
    const std::string& typeName() const { return handled_.fullName; }
    std::type_index cppType() const { return handled_.cppType; }

    // Writes the body of one value.
    virtual void Write(const Value& value, SaveWriter& writer) const = 0;
    // A new value read from the stream. The default logs that the handler cannot read and
    // returns null.
    virtual Value Read(SaveReader& reader) const;
    // Fills an existing object from the stream. The default logs that the handler has no
    // self-assigning read and reads nothing.
    virtual void ReadInto(SaveReader& reader, Value& target) const;
    // The self-assigning read for an engine component; reaches the handler's own self-assigning
    // read for component handlers, logs like ReadInto for every other one.
    virtual void ReadIntoComponent(SaveReader& reader, const Ref<engine::Component>& component) const;

    // The fewest bytes one value's body takes; counts read from a stream are checked against it.
    virtual std::size_t MinimumBodySize() const { return 1; }
    // Non-zero when one value's body is exactly the held C++ value's bytes in memory, this many
    // (a little-endian number): runs of such values are written and read as one block.
    virtual std::size_t PlainSize() const { return 0; }

    // The name of the game object CreateComponent makes.
    static constexpr std::string_view kCreatedObjectName = "Loaded Object";
    // A T on a new game object: the one the object already has (its transform), else a new one.
    template <class T>
    static Ref<T> CreateComponent() {
        Ref<engine::GameObject> object = engine::GameObject::Create(std::string(kCreatedObjectName));
        if constexpr (std::is_same_v<T, engine::Transform>) {
            return object->transform();
        } else {
            if (Ref<T> existing = object->GetComponent<T>()) return existing;
            return object->AddComponent<T>();
        }
    }

protected:
    explicit SaveTypeHandler(const Type* type, uint8_t key = kNoKey);
    explicit SaveTypeHandler(SaveHandledType handled, uint8_t key = kNoKey);

    void LogReadUnsupported() const;
    void LogReadIntoUnsupported() const;

private:
    SaveHandledType handled_;
    uint8_t key_;
    int32_t hash_;
};

// A handler with typed operations for the held type H.
template <class H>
class TypedSaveHandler : public SaveTypeHandler {
public:
    using Held = H;

    virtual void WriteTyped(const H& value, SaveWriter& writer) const = 0;
    virtual H ReadTyped(SaveReader& reader) const = 0;
    // The default logs that the handler has no self-assigning read and reads nothing.
    virtual void ReadIntoTyped(SaveReader& reader, H& target) const {
        (void)reader;
        (void)target;
        LogReadIntoUnsupported();
    }

    void Write(const Value& value, SaveWriter& writer) const override {
        if constexpr (kSaveReflectable<H>) {
            WriteTyped(value.As<H>(), writer);
        } else {
            (void)writer;
            throw engine::BadValueCast("A value of type " + value.TypeName() + " cannot be written as " + typeName());
        }
    }

    Value Read(SaveReader& reader) const override {
        H value = ReadTyped(reader);
        if constexpr (kSaveReflectable<H>) {
            return Value(std::move(value));
        } else {
            LogNotDescribed();
            return {};
        }
    }

    void ReadInto(SaveReader& reader, Value& target) const override {
        if constexpr (kSaveReflectable<H>) {
            if (!target.Is<H>()) {
                throw engine::BadValueCast("Cannot read " + typeName() + " into a value of type " + target.TypeName());
            }
            ReadIntoTyped(reader, target.GetMutable<H>());
        } else {
            (void)reader;
            (void)target;
            LogNotDescribed();
        }
    }

    void ReadIntoComponent(SaveReader& reader, const Ref<engine::Component>& component) const override {
        using D = typename SaveDescribed<H>::type;
        if constexpr (std::is_same_v<H, Ref<D>> && std::is_base_of_v<engine::Component, D>) {
            H target = engine::RefCast<D>(component);
            ReadIntoTyped(reader, target);
        } else {
            SaveTypeHandler::ReadIntoComponent(reader, component);
        }
    }

protected:
    explicit TypedSaveHandler(uint8_t key = kNoKey, std::string_view engineTableKey = {})
        : SaveTypeHandler(SaveHandledType::For<H>(engineTableKey), key) {}
    explicit TypedSaveHandler(SaveHandledType handled, uint8_t key = kNoKey) : SaveTypeHandler(std::move(handled), key) {}

private:
    void LogNotDescribed() const;
};

// Enum values as their int32 value, stored under the hash of System.Enum. A reader hands the
// int32 to the caller, which converts it to its enum type. Only enums whose underlying type is a
// 32-bit signed integer can be written.
class EnumSaveHandler final : public SaveTypeHandler {
public:
    static constexpr uint8_t kKey = 32;
    EnumSaveHandler();

    void Write(const Value& value, SaveWriter& writer) const override;
    // An int32 Value.
    Value Read(SaveReader& reader) const override;
    std::size_t MinimumBodySize() const override { return 4; }

    void WriteInteger(int32_t value, SaveWriter& writer) const;
    int32_t ReadInteger(SaveReader& reader) const;
};

namespace save_detail {
void LogTypeNotDescribed(const std::string& typeName);
}

template <class H>
void TypedSaveHandler<H>::LogNotDescribed() const {
    save_detail::LogTypeNotDescribed(typeName());
}

}  // namespace longhaul
