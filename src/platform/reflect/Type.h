#pragma once
// Run-time type descriptors: one Type per registered C++ type, owned by the TypeRegistry for the
// whole run, compared by address. Include "platform/reflect/Reflect.h" to use them; it documents
// how values are represented and how types are registered.
#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace engine {

enum class TypeKind {
    Primitive,     // numbers, bool, char, string, decimal, date-time
    Enum,
    Struct,        // value types with members
    Class,         // game records held by std::shared_ptr
    EngineObject,  // engine::Object and its subclasses, held by engine::Ref
    Array,         // Array<T> (rank 1), Array2<T>, Array3<T>
    List,          // std::vector<T>
    Dictionary,    // Dictionary<K, V>
    HashSet,       // HashSet<T>
    Queue,         // std::deque<T>
    Stack,         // Stack<T>
};

const char* TypeKindName(TypeKind kind);

// Registration mistakes, unknown names, unsupported operations and member type mismatches.
class ReflectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Value::Get/As of the wrong type. The message names both types.
class BadValueCast : public std::bad_any_cast {
public:
    explicit BadValueCast(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class Type;
class Value;

namespace detail {
struct TypeAccess;
struct TypeData;
// Defined in Reflect.h: how each C++ type maps onto a Type.
template <class T>
struct TypeTraits;
// The C++ types a Value holds (see Reflect.h).
template <class H>
concept HeldType = TypeTraits<H>::isHeld;
}  // namespace detail

// A type-erased value: its Type and the payload in the representation described in Reflect.h.
// A default-constructed Value is null and has no type.
class Value {
public:
    Value() = default;
    // Any held representation: Value(3.5f), Value(std::string("a")), Value(std::make_shared<Rec>()),
    // Value(std::vector<int>{...}). Defined in Reflect.h.
    template <class H>
        requires(!std::is_same_v<std::remove_cvref_t<H>, Value> && detail::HeldType<std::remove_cvref_t<H>>)
    Value(H&& held);
    Value(std::nullptr_t) {}
    // A System.String; a null pointer gives the null value.
    Value(const char* text);

    const Type* type() const { return type_; }
    // Full name of the type, or "null".
    std::string TypeName() const;
    // True for the typeless null and for null references (empty shared_ptr, null or destroyed Ref).
    bool IsNull() const;

    // Exact representation checks and reads (see Reflect.h for the held types).
    template <class H>
    bool Is() const;
    template <class H>
    const H& Get() const;
    template <class H>
    H& GetMutable();
    // Get plus the conversions of ConvertTo.
    template <class H>
    H As() const;

    // Assignment conversions: the same type, anything to System.Object, a reference to one of
    // its base types, and null to any reference type. False when none applies.
    bool TryConvertTo(const Type* target, Value& out) const;
    // TryConvertTo plus enum <-> integer (range-checked). Throws BadValueCast.
    Value ConvertTo(const Type* target) const;

    // Enums and integral primitives (not bool) as a 64-bit integer.
    int64_t ToInteger() const;
    // A value of an enum or integral primitive type; throws when `value` does not fit.
    static Value FromInteger(const Type* type, int64_t value);

    // The described object: the payload itself for value types, the pointee for references.
    // Null for null references and values without members.
    void* ObjectPointer();
    const void* ObjectPointer() const;

    // Member by name (fields and properties, inherited ones too). Throws when there is none.
    Value GetMember(std::string_view name) const;
    void SetMember(std::string_view name, const Value& value);

    const std::any& payload() const { return payload_; }

    // Same type and equal payloads (references compare by identity). Throws for types without
    // an equality.
    friend bool operator==(const Value& a, const Value& b);

private:
    friend struct detail::TypeAccess;
    Value(const Type* type, std::any payload) : type_(type), payload_(std::move(payload)) {}

    const Type* type_ = nullptr;
    std::any payload_;
};

struct Enumerator {
    std::string name;
    int64_t value;
};

// A public field or property of a type.
class Member {
public:
    const std::string& name() const { return name_; }
    const Type* type() const { return type_; }
    const Type* declaringType() const { return declaringType_; }
    bool isProperty() const { return isProperty_; }
    bool CanRead() const { return static_cast<bool>(getter_); }
    bool CanWrite() const { return static_cast<bool>(setter_); }

    // `target` is a value of the declaring type or of a subclass.
    Value Get(const Value& target) const;
    // Stores `value` after the assignment conversions of Value::TryConvertTo; a mismatch throws
    // ReflectionError naming the member and both types, and changes nothing. A value-type target
    // is changed in place.
    void Set(Value& target, const Value& value) const;

    // Direct forms: `object` points at a C++ object of the declaring type.
    Value GetFrom(const void* object) const;
    void SetOn(void* object, const Value& value) const;

    // "Namespace.Type.member", for messages.
    std::string QualifiedName() const;

private:
    friend struct detail::TypeAccess;
    Member() = default;
    void* TargetPointer(const Value& target) const;

    std::string name_;
    const Type* type_ = nullptr;
    const Type* declaringType_ = nullptr;
    bool isProperty_ = false;
    std::function<Value(const void*)> getter_;
    std::function<void(void*, const Value&)> setter_;  // receives a value of exactly type_
};

namespace detail {

// Type-erased operations on payloads, filled by the registration templates. Every operation
// receives payloads of the type that owns it; argument Values are already converted to the
// exact element types.
struct TypeOps {
    void* (*object)(std::any&) = nullptr;
    bool (*equals)(const std::any&, const std::any&) = nullptr;
    bool (*isNull)(const std::any&) = nullptr;
    std::any (*null)() = nullptr;
    // Class kind: the pointee as an aliasing shared_ptr<void> (pointing at a T), and back.
    std::shared_ptr<void> (*shared)(const std::any&) = nullptr;
    std::any (*fromShared)(std::shared_ptr<void>) = nullptr;
    // EngineObject kind: the handle as a Ref<Object>, and back (checked cast).
    Ref<Object> (*ref)(const std::any&) = nullptr;
    std::any (*fromRef)(const Ref<Object>&) = nullptr;
    // Pointer to this type's object -> pointer to its base type's subobject.
    void* (*toBase)(void*) = nullptr;
    // Enums and integral primitives.
    int64_t (*toInteger)(const std::any&) = nullptr;
    bool (*fromInteger)(int64_t, std::any&) = nullptr;  // false when out of range
};

using PairVisitor = std::function<void(const Value& key, const Value& value)>;

struct CollectionOps {
    std::size_t (*count)(const std::any&) = nullptr;
    Value (*at)(const std::any&, std::size_t) = nullptr;
    void (*setAt)(std::any&, std::size_t, const Value&) = nullptr;
    void (*append)(std::any&, const Value&) = nullptr;
    void (*clear)(std::any&) = nullptr;
    void (*resize)(std::any&, std::span<const std::size_t>) = nullptr;
    std::vector<std::size_t> (*lengths)(const std::any&) = nullptr;
    void (*forEachPair)(const std::any&, const PairVisitor&) = nullptr;
    bool (*addPair)(std::any&, const Value&, const Value&) = nullptr;  // false on a duplicate key
    std::any (*make)(std::span<const std::size_t>) = nullptr;          // arrays: one length per dimension
};

// Collection types over an element type (null where not available).
struct CollectionMakers {
    const Type* (*list)() = nullptr;
    const Type* (*array[3])() = {nullptr, nullptr, nullptr};
    const Type* (*hashSet)() = nullptr;
    const Type* (*queue)() = nullptr;
    const Type* (*stack)() = nullptr;
};

struct TypeData {
    std::string fullName;
    std::string name;
    std::string namespaceName;
    std::string assemblyName;
    TypeKind kind = TypeKind::Struct;
    int rank = 0;
    const Type* element = nullptr;
    const Type* key = nullptr;
    const Type* base = nullptr;
    const Type* underlying = nullptr;
    std::type_index cppType = typeid(void);
    std::vector<Member> members;
    std::vector<Enumerator> enumerators;
    std::function<Value()> factory;
    TypeOps ops;
    const CollectionOps* collection = nullptr;
    CollectionMakers makers;
};

}  // namespace detail

class Type {
public:
    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

    // "System.Int32", "Game.Outer+Inner", "System.Int32[,]",
    // "System.Collections.Generic.List`1[[System.Int32, mscorlib, ...]]".
    const std::string& fullName() const { return data_.fullName; }
    // "Int32", "Inner", "Int32[,]", "List`1".
    const std::string& name() const { return data_.name; }
    // "System", "Game", "" for a type without one.
    const std::string& namespaceName() const { return data_.namespaceName; }
    // "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089".
    const std::string& assemblyName() const { return data_.assemblyName; }
    std::string assemblyQualifiedName() const { return data_.fullName + ", " + data_.assemblyName; }

    TypeKind kind() const { return data_.kind; }
    // 1 to 3 for arrays, 0 otherwise.
    int rank() const { return data_.rank; }
    // Element type of arrays, lists, hash sets, queues and stacks; the value type of a dictionary.
    const Type* elementType() const { return data_.element; }
    const Type* keyType() const { return data_.key; }
    const Type* valueType() const { return data_.kind == TypeKind::Dictionary ? data_.element : nullptr; }
    // In declaration order: (T) for the one-argument collections, (K, V) for dictionaries.
    std::vector<const Type*> genericArguments() const;
    const Type* baseType() const { return data_.base; }
    // Enums: the underlying integer type.
    const Type* underlyingType() const { return data_.underlying; }
    const std::vector<Enumerator>& enumerators() const { return data_.enumerators; }
    const Enumerator* FindEnumerator(std::string_view name) const;
    // The C++ type described (T for shared_ptr<T> and Ref<T> values).
    std::type_index cppType() const { return data_.cppType; }

    bool IsEnum() const { return data_.kind == TypeKind::Enum; }
    bool IsArray() const { return data_.kind == TypeKind::Array; }
    bool IsValueType() const;
    bool IsGenericType() const;
    // Arrays and the generic collections.
    bool IsCollection() const { return IsArray() || IsGenericType(); }
    // Strict: `other` is a proper base type (every type but System.Object derives from it).
    bool IsSubclassOf(const Type* other) const;
    // A value of `other` can be stored where this type is expected.
    bool IsAssignableFrom(const Type* other) const;

    bool HasFactory() const { return static_cast<bool>(data_.factory); }
    // A new value: zero for value types, a new object for classes, an empty collection.
    // Throws ReflectionError for types without a factory.
    Value CreateInstance() const;

    // Own members in registration order.
    const std::vector<Member>& members() const { return data_.members; }
    // Own members first, then those of the base types.
    const Member* FindMember(std::string_view name) const;
    const Member* FindMember(std::string_view name, bool isProperty) const;
    // Base-type members first, then own members.
    std::vector<const Member*> AllMembers() const;

    // Collection types with this element type. Available for every registered non-collection
    // type; collections of collections exist only where the program names them in C++.
    // Throws ReflectionError when not available.
    bool CanMakeCollections() const { return data_.makers.list != nullptr; }
    const Type* MakeCollectionType(TypeKind kind) const;  // List, HashSet, Queue, Stack
    const Type* MakeArrayType(int rank = 1) const;
    // A new, empty collection with this element type.
    Value CreateCollection(TypeKind kind) const;
    // A new array with this element type; the rank is the number of lengths (1 to 3).
    Value CreateArray(std::span<const std::size_t> lengths) const;
    Value CreateArray(std::initializer_list<std::size_t> lengths) const {
        return CreateArray(std::span<const std::size_t>(lengths.begin(), lengths.size()));
    }

    // Operations on a value of this collection type. Element indices follow enumeration order:
    // flat row-major for arrays, front to back for queues, bottom to top for stacks.
    std::size_t Count(const Value& collection) const;
    Value ElementAt(const Value& collection, std::size_t index) const;
    void SetElement(Value& collection, std::size_t index, const Value& element) const;
    // List add, hash-set add (a present element is ignored), enqueue, push.
    void Append(Value& collection, const Value& element) const;
    // Empties a collection; sets every element of an array to its default.
    void Clear(Value& collection) const;
    // Arrays: new lengths, one per dimension; elements at indices in both shapes are kept.
    void Resize(Value& collection, std::span<const std::size_t> lengths) const;
    void Resize(Value& collection, std::initializer_list<std::size_t> lengths) const {
        Resize(collection, std::span<const std::size_t>(lengths.begin(), lengths.size()));
    }
    // Arrays: one length per dimension; other collections: {Count}.
    std::vector<std::size_t> Lengths(const Value& collection) const;
    // Dictionaries: pairs in enumeration order; adding a present key throws and changes nothing.
    void ForEachPair(const Value& dictionary, const detail::PairVisitor& visit) const;
    void AddPair(Value& dictionary, const Value& key, const Value& value) const;

private:
    friend struct detail::TypeAccess;
    Type() = default;

    const detail::CollectionOps& CollectionOf(const Value& collection, const char* operation) const;
    [[noreturn]] void Unsupported(const char* operation) const;

    detail::TypeData data_;
};

}  // namespace engine
