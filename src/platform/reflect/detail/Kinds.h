/*
 * Decides at compile time whether a C++ type can be reflected, which kind it has and in what form
 * a Value holds it. TypeTraits is the central switch: declared types answer through their
 * ReflectType overload, while handles, Value and EnumBase have specializations. Its Build function
 * fills the TypeSlot of the type. TypeAccess is the shared way for the reflection code to reach
 * the data behind Type, Value and Member.
 */
#pragma once
// How C++ types map onto the kinds of the type registry: tags, traits, equality.
#include <any>
#include <concepts>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/reflect/Collections.h"
#include "platform/reflect/DateTime.h"
#include "platform/reflect/Decimal.h"
#include "platform/reflect/Type.h"
#include "platform/reflect/TypeRegistry.h"

namespace engine {

// Passes a type as an ordinary argument without creating a T. As T is a template argument,
// argument-dependent lookup also finds ReflectType and ReflectRegister in the namespace of T.
template <class T>
struct TypeTag {
    using type = T;
};

// Stands for System.Enum, the base type of every enum. Holds no values.
struct EnumBase {};

// Declared ahead because the handle traits below call it.
template <class T>
const Type* TypeOf();

namespace detail {

// Null means not built yet. Build functions receive the slot by reference and may find it filled
// by a nested request.
struct TypeSlot {
    const Type* type = nullptr;
};

struct TypeAccess {
    static std::unique_ptr<Type> New() { return std::unique_ptr<Type>(new Type()); }
    static TypeData& Data(Type& type) { return type.data_; }
    static const TypeData& Data(const Type& type) { return type.data_; }
    // Does not check that the payload fits the type. A wrong pairing shows up later, when an
    // operation casts the payload.
    static Value MakeValue(const Type* type, std::any payload) { return Value(type, std::move(payload)); }
    static std::any& Payload(Value& value) { return value.payload_; }
    static Member MakeMember(std::string name, const Type* type, const Type* declaringType, bool isProperty,
                             std::function<Value(const void*)> getter,
                             std::function<void(void*, const Value&)> setter) {
        Member member;
        member.name_ = std::move(name);
        member.type_ = type;
        member.declaringType_ = declaringType;
        member.isProperty_ = isProperty;
        member.getter_ = std::move(getter);
        member.setter_ = std::move(setter);
        return member;
    }
};

// Engine-table rows (EngineTypes.cpp).
struct EngineTypeName {
    // Both are views that own no text, so the strings behind them must outlive the row.
    std::string_view fullName;
    std::string_view assembly;
};
EngineTypeName FindEngineType(std::string_view key);  // throws ReflectionError
void BuildObjectType(TypeSlot& slot);
void BuildEnumBaseType(TypeSlot& slot);
// Makers of default-constructible engine objects, for creation by type at run time
// (ObjectValues.cpp).
void RegisterObjectMaker(std::type_index type, std::unique_ptr<Object> (*make)());

// --- how C++ types map onto kinds -------------------------------------------------------------

template <class T>
concept Declared = requires { ReflectType(TypeTag<T>{}); };

// Declared in a header and defined in one source file (ENGINE_REFLECT_DECLARE/_DEFINE): the
// descriptor is built by that file's ReflectRegister, so no other file instantiates the
// registration templates of the type.
template <class T>
concept DefinedOutOfLine = requires {
    { ReflectRegister(TypeTag<T>{}) } -> std::same_as<const Type*>;
};

// The left side is tested first, so an undeclared T gives false and not an error. The kind is read
// from the return type of ReflectType, which is not called for this.
template <class T, TypeKind K>
concept DeclaredAs = Declared<T> && (decltype(ReflectType(TypeTag<T>{}))::kind == K);

// The first match wins, so the enum and Object tests come before the general ones. For example int
// and bool give Primitive and a plain record gives Struct. Class is not among the results, so it
// has to be chosen explicitly.
template <class T>
constexpr TypeKind DefaultKind() {
    if constexpr (std::is_enum_v<T>) {
        return TypeKind::Enum;
    } else if constexpr (std::is_base_of_v<Object, T>) {
        return TypeKind::EngineObject;
    } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string> || std::is_same_v<T, Decimal> ||
                         std::is_same_v<T, DateTime>) {
        return TypeKind::Primitive;
    } else {
        return TypeKind::Struct;
    }
}

// The C++ type stored in the payload: shared_ptr<T> for Class, Ref<T> for EngineObject, and T
// itself for the other kinds.
template <class T, TypeKind K>
using HeldFor = std::conditional_t<K == TypeKind::Class, std::shared_ptr<T>,
                                   std::conditional_t<K == TypeKind::EngineObject, Ref<T>, T>>;

// The defaulted bool picks the specialization. This one makes an undeclared type answer false, so
// conditions can test it; having no Build, it cannot be given a descriptor.
template <class T, bool = Declared<T>>
struct DeclaredTraits {
    static constexpr bool reflectable = false;
    static constexpr bool isHeld = false;
};

template <class T>
struct DeclaredTraits<T, true> {
    static constexpr TypeKind kind = decltype(ReflectType(TypeTag<T>{}))::kind;
    static constexpr bool reflectable = true;
    // Class records and engine objects are held through their handles.
    static constexpr bool isHeld = kind != TypeKind::Class && kind != TypeKind::EngineObject;
    // Here ReflectType really runs, and Finish fills the slot; the constants above use its return
    // type alone.
    static void Build(TypeSlot& slot) { ReflectType(TypeTag<T>{}).Finish(slot); }
};

// The fallback for types without a specialization. A specialization must be visible before the
// traits of that type are first used, so the collection headers have to be included in time.
template <class T>
struct TypeTraits : DeclaredTraits<T> {};

// The handle has no descriptor of its own: it shares that of T, so TypeOf gives the same address
// for both. Handles to const are refused.
template <class T>
struct TypeTraits<std::shared_ptr<T>> {
    static constexpr bool reflectable = !std::is_const_v<T> && DeclaredAs<T, TypeKind::Class>;
    static constexpr bool isHeld = reflectable;
    static void Build(TypeSlot& slot) { slot.type = TypeOf<T>(); }
};

// The same sharing as for shared_ptr, but for engine objects.
template <class T>
struct TypeTraits<Ref<T>> {
    static constexpr bool reflectable = !std::is_const_v<T> && DeclaredAs<T, TypeKind::EngineObject>;
    static constexpr bool isHeld = reflectable;
    static void Build(TypeSlot& slot) { slot.type = TypeOf<T>(); }
};

// A Value can itself be a payload. This is what lets an object slot, or a list of objects, hold
// values of mixed types.
template <>
struct TypeTraits<Value> {
    static constexpr bool reflectable = true;
    static constexpr bool isHeld = true;
    static void Build(TypeSlot& slot) { BuildObjectType(slot); }
};

// Can be named as a type but not held, so no collection over it is reflectable.
template <>
struct TypeTraits<EnumBase> {
    static constexpr bool reflectable = true;
    static constexpr bool isHeld = false;
    static void Build(TypeSlot& slot) { BuildEnumBaseType(slot); }
};

// Equality that is really usable (std::vector declares == even for elements without one).
template <class H>
struct Comparable : std::bool_constant<std::equality_comparable<H>> {};
template <class E>
struct Comparable<std::vector<E>> : Comparable<E> {};
template <class E>
struct Comparable<std::deque<E>> : Comparable<E> {};
template <class E>
struct Comparable<Array<E>> : Comparable<E> {};
template <class E, int R>
struct Comparable<MultiArray<E, R>> : Comparable<E> {};
template <class E>
struct Comparable<HashSet<E>> : Comparable<E> {};
template <class E>
struct Comparable<Stack<E>> : Comparable<E> {};
// Comparing two dictionaries compares values too, so both types count here, although a dictionary
// type itself needs just a comparable key.
template <class K, class V>
struct Comparable<Dictionary<K, V>> : std::bool_constant<Comparable<K>::value && Comparable<V>::value> {};

}  // namespace detail
}  // namespace engine
