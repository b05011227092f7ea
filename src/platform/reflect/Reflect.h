/*
 * Turns registration lines written beside C++ types into run-time descriptors, and uses those to
 * read, write, compare, convert and create values of types known only at run time. A macro defines
 * a ReflectType function that returns a TypeDecl, plus a static registrar that calls TypeOf.
 * TypeOf builds a descriptor on first use through TypeTraits: TypeDecl::Finish serves declared
 * types, BuildCollection the containers over them. The descriptor carries type-erased operations
 * whose lambdas cast a std::any payload to the exact held type. MakeValue is the way in for
 * values; Is, Get and As are the ways out.
 */
#pragma once
// The run-time type registry: descriptors (Type), members by name, type-erased values (Value),
// run-time creation of collections. Content, saves and Instantiate go through it.
//
// Value representation (the whole game follows it):
//   - primitives, enums and structs (value types) are held by value;
//     strings are std::string (UTF-8), System.Char is char16_t, System.Decimal is engine::Decimal,
//     System.DateTime is engine::DateTime;
//   - game "class" records (reference types) are held as std::shared_ptr<T>, and their default
//     factory is std::make_shared<T>();
//   - engine objects (engine::Object and subclasses) are held as engine::Ref<T>; they have no
//     factory unless one is registered;
//   - System.Object is engine::Value itself (a member of type Value holds anything);
//   - List<T> = std::vector<T>, T[] = engine::Array<T>, T[,] = engine::Array2<T>,
//     T[,,] = engine::Array3<T>, Dictionary<K,V> = engine::Dictionary<K,V>,
//     HashSet<T> = engine::HashSet<T>, Queue<T> = std::deque<T>, Stack<T> = engine::Stack<T>,
//     where T is itself a held type (so a list of records is std::vector<std::shared_ptr<R>>).
// A Value of a reference carries the run-time type of the object when that type is registered
// and the declared type is polymorphic, so Get<std::shared_ptr<Base>>() on a value that holds a
// Derived fails: Get/Is read the exact representation, As<H>() also converts to base handles.
//
// Registration, next to the type (header), one line per member:
//
//   struct SpeedLimit { float value; int kind; };
//   ENGINE_REFLECT(SpeedLimit, "Game.SpeedLimit",
//       Field("value", &SpeedLimit::value),
//       Field("kind", &SpeedLimit::kind));
//
//   ENGINE_REFLECT_CLASS(CargoRecord, "Game.CargoRecord",      // held as shared_ptr
//       Base<Record>(),
//       Field("mass", &CargoRecord::mass),
//       Property("load", &CargoRecord::load, &CargoRecord::SetLoad));
//
//   ENGINE_REFLECT(Gear, "Game.Truck+Gear",                     // nested type: '+'
//       Enumerator("Low", Gear::Low), Enumerator("High", Gear::High));
//
//   ENGINE_REFLECT(Transform, EngineType("Transform"),          // names from the engine table
//       Base<Component>(),
//       Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition));
//
// Enums, engine objects and plain value types are told apart automatically; class records use
// the _CLASS form. Items: Field, Property (getter, optional setter; member functions or callables
// taking the object), Base<B>() (classes and engine objects), Enumerator (enums), Factory(fn)
// (returns the held type), Assembly("key") (an assembly of the engine table; default
// "Assembly-CSharp"). To keep the list in a .cpp, put ENGINE_REFLECT_DECLARE(T) (or _CLASS) in
// the header and ENGINE_REFLECT_DEFINE(T, name, items...) (or _CLASS) in the .cpp.
//
// The macros are used at namespace scope in the type's own namespace (for a nested type, the
// namespace of the outermost class); argument-dependent lookup finds them there. Each
// registers its type at static-init time (in every program that links the file), so run-time
// lookups by name find it; TypeOf<T>() works at any time. Registration is not thread-safe and
// belongs to start-up.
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

// Carries T as a type only, so ReflectType can be overloaded without making a T.
// Argument-dependent lookup searches the namespace of T and also engine, where TypeTag lives; that
// is how primitives, which have no namespace of their own, find their declarations.
template <class T>
struct TypeTag {
    using type = T;
};

// Stands for System.Enum, the base type of every enum. Holds no values.
struct EnumBase {};

template <class T>
const Type* TypeOf();

namespace detail {

// TypeOfExact keeps one of these per C++ type. A set pointer means the descriptor is registered,
// though its base and members may still be filling in.
struct TypeSlot {
    const Type* type = nullptr;
};

struct TypeAccess {
    static std::unique_ptr<Type> New() { return std::unique_ptr<Type>(new Type()); }
    static TypeData& Data(Type& type) { return type.data_; }
    static const TypeData& Data(const Type& type) { return type.data_; }
    // Does no check: payload must hold exactly the held type that the descriptor stands for, or
    // the casts in its operations throw std::bad_any_cast.
    static Value MakeValue(const Type* type, std::any payload) { return Value(type, std::move(payload)); }
    static std::any& Payload(Value& value) { return value.payload_; }
    // An empty setter marks a read-only member, such as a const field or a property registered
    // without a setter.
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

// The call inside decltype is never run; only the kind of the return type is read, so a
// declaration without its body is enough. T must be declared before this is first tested, as the
// compiler may keep the first answer.
template <class T, TypeKind K>
concept DeclaredAs = Declared<T> && (decltype(ReflectType(TypeTag<T>{}))::kind == K);

// The order of the tests decides. std::string, Decimal and DateTime are class types in C++ and
// would end as Struct if the Primitive test did not name them; bool and char16_t pass as
// arithmetic. Class is never returned: a type gets that kind only through the _CLASS macros.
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

// For CargoRecord registered as Class this is std::shared_ptr<CargoRecord>, for the engine object
// Transform it is Ref<Transform>, and for int32_t it is int32_t itself.
template <class T, TypeKind K>
using HeldFor = std::conditional_t<K == TypeKind::Class, std::shared_ptr<T>,
                                   std::conditional_t<K == TypeKind::EngineObject, Ref<T>, T>>;

// Covers a T with no declaration. The flags are false and not absent, so static_asserts on them
// can report a readable message.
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
    static void Build(TypeSlot& slot) { ReflectType(TypeTag<T>{}).Finish(slot); }
};

// Answers two questions about a type: reflectable says whether TypeOf accepts it, isHeld whether a
// Value may contain it. A Class record is the first but not the second, as only its shared_ptr is
// held.
template <class T>
struct TypeTraits : DeclaredTraits<T> {};

// A handle shares the descriptor of its record, so TypeOf<std::shared_ptr<T>>() and TypeOf<T>()
// return the same pointer. Handles to const are refused, as the operations cast to the non-const
// handle.
template <class T>
struct TypeTraits<std::shared_ptr<T>> {
    static constexpr bool reflectable = !std::is_const_v<T> && DeclaredAs<T, TypeKind::Class>;
    static constexpr bool isHeld = reflectable;
    static void Build(TypeSlot& slot) { slot.type = TypeOf<T>(); }
};

template <class T>
struct TypeTraits<Ref<T>> {
    static constexpr bool reflectable = !std::is_const_v<T> && DeclaredAs<T, TypeKind::EngineObject>;
    static constexpr bool isHeld = reflectable;
    static void Build(TypeSlot& slot) { slot.type = TypeOf<T>(); }
};

template <>
struct TypeTraits<Value> {
    static constexpr bool reflectable = true;
    static constexpr bool isHeld = true;
    static void Build(TypeSlot& slot) { BuildObjectType(slot); }
};

// TypeOf accepts it so that enums can name their base, but with isHeld false a member of this type
// does not compile.
template <>
struct TypeTraits<EnumBase> {
    static constexpr bool reflectable = true;
    static constexpr bool isHeld = false;
    static void Build(TypeSlot& slot) { BuildEnumBaseType(slot); }
};

// Equality that is really usable (std::vector declares == even for elements without one).
template <class H>
struct Comparable : std::bool_constant<std::equality_comparable<H>> {};
// Asks the element instead of the container. SpeedLimit in the example above has no operator==, so
// std::vector<SpeedLimit> counts as not comparable; a vector of vectors is resolved level by level
// down to the innermost element.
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
template <class K, class V>
struct Comparable<Dictionary<K, V>> : std::bool_constant<Comparable<K>::value && Comparable<V>::value> {};

// --- collections ------------------------------------------------------------------------------

// Uniform access to each container: Count, At, Set, Append, Clear (and for arrays Lengths,
// Resize, Make).
template <class C>
struct Sequence;

// std::vector (List) and std::deque (Queue): indexed, appended at the back.
template <class C, TypeKind K>
struct BackInsertSequence {
    using E = typename C::value_type;
    static constexpr TypeKind kind = K;
    static constexpr int rank = 0;
    static std::size_t Count(const C& c) { return c.size(); }
    static decltype(auto) At(const C& c, std::size_t i) { return c[i]; }  // bool by value for vector<bool>
    static void Set(C& c, std::size_t i, const E& e) { c[i] = e; }
    static void Append(C& c, const E& e) { c.push_back(e); }
    static void Clear(C& c) { c.clear(); }
};

template <class E>
struct Sequence<std::vector<E>> : BackInsertSequence<std::vector<E>, TypeKind::List> {};
template <class E>
struct Sequence<std::deque<E>> : BackInsertSequence<std::deque<E>, TypeKind::Queue> {};

template <class E>
struct Sequence<Stack<E>> {
    static constexpr TypeKind kind = TypeKind::Stack;
    static constexpr int rank = 0;
    static std::size_t Count(const Stack<E>& c) { return c.Count(); }
    // Counts from the bottom, so reading 0, 1, 2 and pushing in that order gives the same stack
    // back. Counting from the top would reverse it on each copy.
    static const E& At(const Stack<E>& c, std::size_t i) { return c.FromBottom(i); }
    static void Set(Stack<E>& c, std::size_t i, const E& e) { c.FromBottom(i) = e; }
    static void Append(Stack<E>& c, const E& e) { c.Push(e); }
    static void Clear(Stack<E>& c) { c.Clear(); }
};

// Has no Set: replacing an element in place could create a duplicate. MakeCollectionOps sees the
// gap and leaves setAt unset.
template <class E>
struct Sequence<HashSet<E>> {
    static constexpr TypeKind kind = TypeKind::HashSet;
    static constexpr int rank = 0;
    static std::size_t Count(const HashSet<E>& c) { return c.Count(); }
    static const E& At(const HashSet<E>& c, std::size_t i) { return c.At(i); }
    static void Append(HashSet<E>& c, const E& e) { c.Add(e); }
    static void Clear(HashSet<E>& c) { c.Clear(); }
};

template <class E>
struct Sequence<Array<E>> {
    static constexpr TypeKind kind = TypeKind::Array;
    static constexpr int rank = 1;
    static std::size_t Count(const Array<E>& c) { return c.Length(); }
    static const E& At(const Array<E>& c, std::size_t i) { return c[i]; }
    static void Set(Array<E>& c, std::size_t i, const E& e) { c[i] = e; }
    // The length stays as it was and each element goes back to its default, which for handles is
    // null.
    static void Clear(Array<E>& c) {
        for (auto& e : c) e = E{};
    }
    static std::vector<std::size_t> Lengths(const Array<E>& c) { return {c.Length()}; }
    static void Resize(Array<E>& c, std::span<const std::size_t> lengths) { c.Resize(lengths[0]); }
    static Array<E> Make(std::span<const std::size_t> lengths) { return Array<E>(lengths[0]); }
};

template <class E, int R>
struct Sequence<MultiArray<E, R>> {
    using C = MultiArray<E, R>;
    static constexpr TypeKind kind = TypeKind::Array;
    static constexpr int rank = R;
    static std::size_t Count(const C& c) { return c.Length(); }
    static const E& At(const C& c, std::size_t i) { return c.At(i); }
    static void Set(C& c, std::size_t i, const E& e) { c.At(i) = e; }
    static void Clear(C& c) {
        for (auto& e : c) e = E{};
    }
    static std::vector<std::size_t> Lengths(const C& c) { return {c.lengths().begin(), c.lengths().end()}; }
    // Reads exactly R entries, so the span must have at least R; further ones are ignored.
    static typename C::Lengths ToLengths(std::span<const std::size_t> lengths) {
        typename C::Lengths result{};
        for (int d = 0; d < R; ++d) result[d] = lengths[d];
        return result;
    }
    static void Resize(C& c, std::span<const std::size_t> lengths) { c.Resize(ToLengths(lengths)); }
    static C Make(std::span<const std::size_t> lengths) { return C(ToLengths(lengths)); }
};

// Offers no index access and no Append, so at, lengths, setAt and append stay unset for
// dictionaries; pairs go through forEachPair and addPair.
template <class K, class V>
struct Sequence<Dictionary<K, V>> {
    static constexpr TypeKind kind = TypeKind::Dictionary;
    static constexpr int rank = 0;
    static std::size_t Count(const Dictionary<K, V>& c) { return c.Count(); }
    static void Clear(Dictionary<K, V>& c) { c.Clear(); }
};

template <class H>
Value MakeValue(H held);

// The payload of a Value already converted to exactly E.
template <class E>
const E& Exact(const Value& value) {
    // No conversion happens here: an int32_t offered where int64_t is stored throws
    // std::bad_any_cast, so callers convert first. When E is Value, the payload must itself hold a
    // Value, the wrapped form described in BuildObjectType. The reference points into value and
    // lives no longer than it.
    return std::any_cast<const E&>(value.payload());
}

// Fills the table from lambdas without captures, so it can be built at compile time. Each requires
// test asks whether Sequence<C> has the function; an operation it lacks keeps its default in the
// table.
template <class C>
constexpr CollectionOps MakeCollectionOps() {
    using S = Sequence<C>;
    CollectionOps ops;
    ops.count = [](const std::any& a) { return S::Count(std::any_cast<const C&>(a)); };
    ops.clear = [](std::any& a) { S::Clear(std::any_cast<C&>(a)); };
    if constexpr (requires(const C& c) { S::At(c, 0); }) {
        // The element is copied into a new Value. Changing that Value leaves the container as it
        // was, unless the element is a handle, whose object is shared.
        ops.at = [](const std::any& a, std::size_t i) { return MakeValue(S::At(std::any_cast<const C&>(a), i)); };
        ops.lengths = [](const std::any& a) {
            if constexpr (S::kind == TypeKind::Array) {
                return S::Lengths(std::any_cast<const C&>(a));
            } else {
                return std::vector<std::size_t>{S::Count(std::any_cast<const C&>(a))};
            }
        };
    }
    if constexpr (requires(C& c, const typename C::value_type& e) { S::Set(c, 0, e); }) {
        ops.setAt = [](std::any& a, std::size_t i, const Value& v) {
            S::Set(std::any_cast<C&>(a), i, Exact<typename C::value_type>(v));
        };
    }
    // Arrays change length through resize and not by appending, and dictionaries need a key with
    // each value.
    if constexpr (S::kind != TypeKind::Array && S::kind != TypeKind::Dictionary) {
        ops.append = [](std::any& a, const Value& v) { S::Append(std::any_cast<C&>(a), Exact<typename C::value_type>(v)); };
    }
    if constexpr (S::kind == TypeKind::Array) {
        ops.resize = [](std::any& a, std::span<const std::size_t> lengths) { S::Resize(std::any_cast<C&>(a), lengths); };
        ops.make = [](std::span<const std::size_t> lengths) { return std::any(S::Make(lengths)); };
    }
    if constexpr (S::kind == TypeKind::Dictionary) {
        using K = typename C::key_type;
        using V = typename C::mapped_type;
        // visit receives copies wrapped by MakeValue, so a polymorphic handle arrives with its
        // registered run-time type.
        ops.forEachPair = [](const std::any& a, const PairVisitor& visit) {
            for (const auto& [key, value] : std::any_cast<const C&>(a)) visit(MakeValue<K>(key), MakeValue<V>(value));
        };
        // The result of TryAdd is passed on, so the caller learns whether the pair went in.
        ops.addPair = [](std::any& a, const Value& key, const Value& value) {
            return std::any_cast<C&>(a).TryAdd(Exact<K>(key), Exact<V>(value));
        };
    }
    return ops;
}

template <class C>
inline constexpr CollectionOps kCollectionOps = MakeCollectionOps<C>();

// --- payload operations -----------------------------------------------------------------------

template <class U>
bool FitsInteger(int64_t value) {
    // std::in_range does not accept character types, so char16_t gets its bounds by hand: 65535
    // passes, 65536 and -1 do not.
    if constexpr (std::is_same_v<U, char16_t>) {
        return value >= 0 && value <= 0xFFFF;
    } else {
        return std::in_range<U>(value);
    }
}

// bool stays out, so its descriptor gets neither toInteger nor fromInteger.
template <class T>
constexpr bool IntegerLike = std::is_enum_v<T> || (std::is_integral_v<T> && !std::is_same_v<T, bool>);

// The kind decides which operations exist, and the rest stay unset; callers test for that, as
// ObjectValue does with fromRef. H is what the payload really holds, T the type whose members are
// read.
template <class T, TypeKind K>
TypeOps MakeTypeOps() {
    using H = HeldFor<T, K>;
    TypeOps ops;
    if constexpr (K == TypeKind::Class) {
        // Gives the address of the record and not of the handle, because member getters and
        // setters cast the void pointer back to T. A null handle gives null.
        ops.object = [](std::any& a) -> void* { return std::any_cast<H&>(a).get(); };
        ops.isNull = [](const std::any& a) { return !std::any_cast<const H&>(a); };
        ops.null = [] { return std::any(H()); };
        ops.shared = [](const std::any& a) { return std::shared_ptr<void>(std::any_cast<const H&>(a)); };
        // static_pointer_cast from void does not adjust the address, so p must point at the T
        // object itself and not at one of its bases; MakeValue sees to that.
        ops.fromShared = [](std::shared_ptr<void> p) { return std::any(std::static_pointer_cast<T>(std::move(p))); };
    } else if constexpr (K == TypeKind::EngineObject) {
        ops.object = [](std::any& a) -> void* { return std::any_cast<H&>(a).get(); };
        ops.isNull = [](const std::any& a) { return !std::any_cast<const H&>(a); };
        ops.null = [] { return std::any(H()); };
        ops.ref = [](const std::any& a) { return Ref<Object>(std::any_cast<const H&>(a)); };
        // Wraps the outcome of RefCast<T> as it is, so a failed cast becomes a payload holding a
        // null Ref, not an empty payload.
        ops.fromRef = [](const Ref<Object>& r) { return std::any(RefCast<T>(r)); };
    } else {
        // A value type lives inside the payload, so this address lets a setter change the Value in
        // place. It is null when the payload has another type.
        ops.object = [](std::any& a) -> void* { return std::any_cast<T>(&a); };
    }
    // U is the underlying type of an enum and T itself otherwise. The conditional picks a wrapper
    // first and reads its type afterwards, as underlying_type has no type for a non-enum.
    if constexpr (IntegerLike<T>) {
        using U = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
        ops.toInteger = [](const std::any& a) {
            U raw = static_cast<U>(std::any_cast<const T&>(a));
            if constexpr (std::is_unsigned_v<U> && sizeof(U) == sizeof(int64_t)) {
                // Only a 64-bit unsigned type can exceed the signed carrier: 9223372036854775807
                // passes and the next number up throws, where a plain cast would give a negative
                // one.
                if (raw > static_cast<U>(std::numeric_limits<int64_t>::max())) {
                    throw ReflectionError("Value " + std::to_string(raw) + " does not fit a 64-bit signed integer");
                }
            }
            return static_cast<int64_t>(raw);
        };
        ops.fromInteger = [](int64_t value, std::any& out) {
            // On false, out keeps its old content. With a uint8_t target 255 is stored and 256
            // refused. For an enum only the range of the underlying type is tested, so a number
            // without a named enumerator is accepted.
            if (!FitsInteger<U>(value)) return false;
            out = static_cast<T>(static_cast<U>(value));
            return true;
        };
    }
    if constexpr (Comparable<H>::value) {
        ops.equals = [](const std::any& a, const std::any& b) { return std::any_cast<const H&>(a) == std::any_cast<const H&>(b); };
    }
    return ops;
}

// Collection types over an element of held type H.
template <class H>
CollectionMakers MakeCollectionMakers() {
    // Stores the addresses of TypeOf functions and calls none, so a list or set type is built only
    // on request. BuildCollection sets no makers of its own, which keeps the compiler from
    // instantiating lists of lists without end.
    CollectionMakers makers;
    makers.list = &TypeOf<std::vector<H>>;
    makers.queue = &TypeOf<std::deque<H>>;
    makers.stack = &TypeOf<Stack<H>>;
    // Arrays fill and reset elements with a default value, so element types without one get no
    // array makers. The index is the rank less one: array[1] is the two-dimensional form.
    if constexpr (std::default_initializable<H>) {
        makers.array[0] = &TypeOf<Array<H>>;
        makers.array[1] = &TypeOf<Array2<H>>;
        makers.array[2] = &TypeOf<Array3<H>>;
    }
    if constexpr (Comparable<H>::value) makers.hashSet = &TypeOf<HashSet<H>>;
    return makers;
}

template <class C>
void BuildCollection(TypeSlot& slot) {
    using S = Sequence<C>;
    // Stays null for every kind but Dictionary, where element then means the mapped value type.
    const Type* key = nullptr;
    const Type* element;
    if constexpr (S::kind == TypeKind::Dictionary) {
        key = TypeOf<typename C::key_type>();
        element = TypeOf<typename C::mapped_type>();
    } else {
        element = TypeOf<typename C::value_type>();
    }
    // Naming the element can register this collection already (an element whose member is a
    // collection of itself).
    if (slot.type) return;
    auto owned = TypeAccess::New();
    TypeData& data = TypeAccess::Data(*owned);
    data.kind = S::kind;
    data.rank = S::rank;
    data.key = key;
    data.element = element;
    data.cppType = typeid(C);
    NameCollectionType(data);
    // Struct makes HeldFor pick C itself, so the payload is the container and not a handle to it.
    data.ops = MakeTypeOps<C, TypeKind::Struct>();
    data.factory = [] { return MakeValue<C>(C{}); };
    data.collection = &kCollectionOps<C>;
    slot.type = RegisterType(std::move(owned));
}

// An element must be held and copyable. std::vector<CargoRecord> fails for a Class record,
// std::vector<std::shared_ptr<CargoRecord>> passes, and as the result is held in turn, collections
// can nest.
template <class E>
struct CollectionTraits {
    static constexpr bool reflectable = TypeTraits<E>::isHeld && std::is_copy_constructible_v<E>;
    static constexpr bool isHeld = reflectable;
};

template <class E>
struct TypeTraits<std::vector<E>> : CollectionTraits<E> {
    static void Build(TypeSlot& slot) { BuildCollection<std::vector<E>>(slot); }
};
template <class E>
struct TypeTraits<std::deque<E>> : CollectionTraits<E> {
    static void Build(TypeSlot& slot) { BuildCollection<std::deque<E>>(slot); }
};
template <class E>
struct TypeTraits<Stack<E>> : CollectionTraits<E> {
    static void Build(TypeSlot& slot) { BuildCollection<Stack<E>>(slot); }
};
template <class E>
struct TypeTraits<Array<E>> : CollectionTraits<E> {
    static void Build(TypeSlot& slot) { BuildCollection<Array<E>>(slot); }
};
template <class E, int R>
struct TypeTraits<MultiArray<E, R>> : CollectionTraits<E> {
    static void Build(TypeSlot& slot) { BuildCollection<MultiArray<E, R>>(slot); }
};
template <class E>
struct TypeTraits<HashSet<E>> {
    static constexpr bool reflectable = CollectionTraits<E>::reflectable && Comparable<E>::value;
    static constexpr bool isHeld = reflectable;
    static void Build(TypeSlot& slot) { BuildCollection<HashSet<E>>(slot); }
};
template <class K, class V>
struct TypeTraits<Dictionary<K, V>> {
    // Keys must be comparable but values need not be; without comparable values the dictionary
    // merely lacks equals.
    static constexpr bool reflectable =
        CollectionTraits<K>::reflectable && CollectionTraits<V>::reflectable && Comparable<K>::value;
    static constexpr bool isHeld = reflectable;
    static void Build(TypeSlot& slot) { BuildCollection<Dictionary<K, V>>(slot); }
};

template <class T>
const Type* TypeOfExact() {
    // The static is initialised at compile time, so it is usable before dynamic initialisers run.
    // A nested request made after Build has filled the slot returns at once, which ends recursion;
    // a Build that throws before filling it is tried again on the next call.
    static TypeSlot slot;
    if (!slot.type) TypeTraits<T>::Build(slot);
    return slot.type;
}

template <class T>
struct Registrar {
    Registrar() { TypeOf<T>(); }
};

template <class H>
struct IsSharedPtr : std::false_type {};
template <class X>
struct IsSharedPtr<std::shared_ptr<X>> : std::true_type {};
template <class H>
struct IsRef : std::false_type {};
template <class X>
struct IsRef<Ref<X>> : std::true_type {};

// A Value of a held type, refined to the registered run-time type of a polymorphic reference.
template <class H>
Value MakeValue(H held) {
    // An object slot already contains a Value, which passes through unchanged; wrapping it again
    // would hide its real type one level down.
    if constexpr (std::is_same_v<H, Value>) {
        return held;
    } else {
        const Type* type = TypeOf<H>();
        if constexpr (IsSharedPtr<H>::value) {
            using X = typename H::element_type;
            // typeid reports the run-time type only for polymorphic classes; for others the
            // declared type is kept. A null handle keeps it too, as there is no object to ask.
            if constexpr (std::is_polymorphic_v<X>) {
                if (held) {
                    const Type* actual = TypeRegistry::FindByCppType(typeid(*held));
                    // An unregistered run-time type gives null here, and the value falls back to
                    // the declared type. A field declared std::shared_ptr<Record> that points to a
                    // registered CargoRecord yields a Game.CargoRecord value instead.
                    if (actual && actual != type && actual->IsSubclassOf(type)) {
                        // The aliasing constructor shares ownership with held while pointing at
                        // the complete object. dynamic_cast to void finds that address, which can
                        // differ from the base address under multiple inheritance, and fromShared
                        // needs it for its cast to the derived type.
                        std::shared_ptr<void> object(held, dynamic_cast<void*>(held.get()));
                        return TypeAccess::MakeValue(actual, TypeAccess::Data(*actual).ops.fromShared(std::move(object)));
                    }
                }
            }
        } else if constexpr (IsRef<H>::value) {
            if (Object* object = held.get()) {
                const Type* actual = TypeRegistry::FindByCppType(typeid(*object));
                if (actual && actual != type && actual->IsSubclassOf(type)) {
                    return TypeAccess::MakeValue(actual, TypeAccess::Data(*actual).ops.fromRef(Ref<Object>(held)));
                }
            }
        }
        return TypeAccess::MakeValue(type, std::any(std::move(held)));
    }
}

// Property access through a const object where the getter allows it.
template <class G, class T>
decltype(auto) InvokeGetter(const G& getter, const T& object) {
    // A getter that does not accept const T& is called on the same object with const removed, so
    // non-const member functions can be registered too.
    if constexpr (std::is_invocable_v<const G&, const T&>) {
        return std::invoke(getter, object);
    } else {
        return std::invoke(getter, const_cast<T&>(object));
    }
}

}  // namespace detail

// --- registration items -------------------------------------------------------------------------

namespace reflect {

// A declared full name ("Game.Truck+Gear") or a key of the engine-type table.
struct TypeName {
    // Both constructors are implicit, so the name in a macro can be plain text or the result of
    // EngineType.
    TypeName(const char* text) : text(text) {}
    TypeName(std::string text) : text(std::move(text)) {}
    std::string text;
    bool engineTable = false;
};

inline TypeName EngineType(std::string key) {
    TypeName name(std::move(key));
    name.engineTable = true;
    return name;
}

// C comes from the member pointer, not from the registered type: for an inherited field it is the
// base class that declares it.
template <class C, class M>
struct FieldItem {
    std::string name;
    M C::*pointer;
};
template <class C, class M>
FieldItem<C, M> Field(std::string name, M C::*pointer) {
    return {std::move(name), pointer};
}

template <class G, class S>
struct PropertyItem {
    std::string name;
    G getter;
    S setter;
};
template <class G, class S>
PropertyItem<G, S> Property(std::string name, G getter, S setter) {
    return {std::move(name), std::move(getter), std::move(setter)};
}
// A setter of type nullptr_t tells TypeDecl at compile time that the property is read-only.
template <class G>
PropertyItem<G, std::nullptr_t> Property(std::string name, G getter) {
    return {std::move(name), std::move(getter), nullptr};
}

template <class B>
struct BaseItem {};
template <class B>
BaseItem<B> Base() {
    return {};
}

template <class E>
struct EnumeratorItem {
    std::string name;
    E value;
};
template <class E>
EnumeratorItem<E> Enumerator(std::string name, E value) {
    return {std::move(name), value};
}

template <class F>
struct FactoryItem {
    F make;
};
template <class F>
FactoryItem<F> Factory(F make) {
    return {std::move(make)};
}

// Has effect only for a type that gives its own full name; a name from EngineType brings its
// assembly from the table.
struct AssemblyItem {
    std::string key;
};
inline AssemblyItem Assembly(std::string key) { return {std::move(key)}; }

}  // namespace reflect

// The declaration of one type, made by the ENGINE_REFLECT macros.
template <class T, TypeKind K>
class TypeDecl {
public:
    static constexpr TypeKind kind = K;
    using Held = detail::HeldFor<T, K>;

    static_assert(K != TypeKind::EngineObject || std::is_base_of_v<Object, T>, "engine objects derive from engine::Object");
    static_assert(K != TypeKind::Class || !std::is_base_of_v<Object, T>,
                  "engine objects are registered with ENGINE_REFLECT, not as class records");
    static_assert(K != TypeKind::Enum || std::is_enum_v<T>);
    static_assert(K == TypeKind::Class || K == TypeKind::EngineObject || std::is_copy_constructible_v<T>,
                  "value types must be copyable");

    // Applies the items from left to right, each to the overload for its type, so members keep the
    // order in which they are written. This type is not registered yet: a nameless or repeated
    // member throws from here.
    template <class... Items>
    explicit TypeDecl(reflect::TypeName name, Items&&... items) : name_(std::move(name)) {
        (Apply(std::forward<Items>(items)), ...);
    }

    // Registers the type. The type's slot is set before its base and member types are named,
    // so types may refer to themselves. A bad declaration throws ReflectionError before anything
    // is registered.
    void Finish(detail::TypeSlot& slot) const {
        using detail::TypeAccess;
        auto owned = TypeAccess::New();
        detail::TypeData& data = TypeAccess::Data(*owned);
        data.kind = K;
        data.cppType = typeid(T);
        if (name_.engineTable) {
            detail::EngineTypeName row = detail::FindEngineType(name_.text);
            data.fullName = row.fullName;
            data.assemblyName = row.assembly;
        } else {
            data.fullName = name_.text;
            data.assemblyName = TypeRegistry::AssemblyName(assembly_);
        }
        detail::SplitDeclaredName(data);
        data.ops = detail::MakeTypeOps<T, K>();
        data.ops.toBase = toBase_;
        // A Factory item wins over the default. If neither yields a function, the type cannot be
        // created from its descriptor.
        data.factory = factory_ ? factory_ : DefaultFactory();
        data.makers = detail::MakeCollectionMakers<Held>();
        data.enumerators = enumerators_;
        // Ownership passes to the registry, but the descriptor itself does not move, so data still
        // refers to it while the steps below fill in the rest.
        Type* type = detail::RegisterType(std::move(owned));
        // From here TypeOf<T>() returns at once. A CargoRecord with a member of type
        // std::shared_ptr<CargoRecord> would otherwise start building itself again when that
        // member's type is named.
        slot.type = type;
        // Abstract types and types without a default constructor get no maker, so CreateObject
        // returns null for them.
        if constexpr (K == TypeKind::EngineObject && std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            detail::RegisterObjectMaker(typeid(T), []() -> std::unique_ptr<Object> {
                auto made = std::make_unique<T>();
                PrepareObject(*made);
                return made;
            });
        }

        if (base_) data.base = base_();
        if constexpr (K == TypeKind::Enum) {
            data.base = TypeOf<EnumBase>();
            data.underlying = TypeOf<std::underlying_type_t<T>>();
        }
        // Only members listed for T itself are added; those of the base stay on the base
        // descriptor. m.type() may register further types as a side effect.
        for (const auto& m : members_) {
            data.members.push_back(TypeAccess::MakeMember(m.name, m.type(), type, m.isProperty, m.getter, m.setter));
        }
    }

private:
    // type is a function and not a descriptor pointer, so collecting items names no other type;
    // Finish calls it once the slot is set.
    struct MemberDecl {
        std::string name;
        const Type* (*type)();
        bool isProperty;
        std::function<Value(const void*)> getter;
        std::function<void(void*, const Value&)> setter;
    };

    static constexpr bool kHasMembers = K == TypeKind::Struct || K == TypeKind::Class || K == TypeKind::EngineObject;

    template <class C, class M>
    void Apply(reflect::FieldItem<C, M> item) {
        using V = std::remove_cv_t<M>;
        static_assert(kHasMembers, "only structs, classes and engine objects have members");
        static_assert(!std::is_function_v<M>, "Field takes a data member; register functions with Property");
        static_assert(std::is_base_of_v<C, T>, "the field belongs to another type");
        static_assert(detail::HeldType<V>,
                      "field type has no Value representation: register it, and hold class records as "
                      "std::shared_ptr<T> and engine objects as engine::Ref<T>");
        M C::*pointer = item.pointer;
        // The getter casts the address back to T and copies the field into a Value, so o must
        // point at the T object and not at a base part of it.
        MemberDecl decl{std::move(item.name), &TypeOf<V>, false,
                        [pointer](const void* o) { return detail::MakeValue<V>(static_cast<const T*>(o)->*pointer); },
                        {}};
        if constexpr (!std::is_const_v<M>) {
            decl.setter = [pointer](void* o, const Value& v) { static_cast<T*>(o)->*pointer = detail::Exact<V>(v); };
        }
        AddMember(std::move(decl));
    }

    template <class G, class S>
    void Apply(reflect::PropertyItem<G, S> item) {
        static_assert(kHasMembers, "only structs, classes and engine objects have members");
        using V = std::remove_cvref_t<decltype(detail::InvokeGetter(std::declval<const G&>(), std::declval<const T&>()))>;
        static_assert(detail::HeldType<V>,
                      "property type has no Value representation: register it, and hold class records as "
                      "std::shared_ptr<T> and engine objects as engine::Ref<T>");
        // V has no reference or const, so a getter returning const std::string& is registered as
        // std::string and its result is copied.
        MemberDecl decl{std::move(item.name), &TypeOf<V>, true,
                        [getter = std::move(item.getter)](const void* o) {
                            return detail::MakeValue<V>(detail::InvokeGetter(getter, *static_cast<const T*>(o)));
                        },
                        {}};
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            static_assert(std::is_invocable_v<const S&, T&, const V&>, "the setter takes the object and the getter's type");
            decl.setter = [setter = std::move(item.setter)](void* o, const Value& v) {
                std::invoke(setter, *static_cast<T*>(o), detail::Exact<V>(v));
            };
        }
        AddMember(std::move(decl));
    }

    template <class B>
    void Apply(reflect::BaseItem<B>) {
        static_assert(K == TypeKind::Class || K == TypeKind::EngineObject, "only classes and engine objects have base types");
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base<B>: B is not a base class of the type");
        static_assert(detail::DeclaredAs<B, K>, "Base<B>: B must be registered, with the same kind");
        // Kept as a function so that the base is named only after this type's slot is set. There
        // is room for one base; a second Base item replaces the first.
        base_ = &TypeOf<B>;
        // Goes through T because the cast from T to B may shift the address under multiple
        // inheritance, which a direct cast from void to B would miss.
        toBase_ = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    }

    template <class E>
    void Apply(reflect::EnumeratorItem<E> item) {
        static_assert(K == TypeKind::Enum && std::is_same_v<E, T>, "Enumerator takes a value of the enum being registered");
        enumerators_.push_back(::engine::Enumerator{std::move(item.name), static_cast<int64_t>(item.value)});
    }

    template <class F>
    void Apply(reflect::FactoryItem<F> item) {
        static_assert(std::is_convertible_v<std::invoke_result_t<F&>, Held>, "a factory returns the held type");
        // mutable allows a callable that changes its own state. MakeValue may refine the result,
        // so a factory of a polymorphic base record can hand out a registered derived one.
        factory_ = [make = std::move(item.make)]() mutable { return detail::MakeValue<Held>(Held(make())); };
    }

    void Apply(reflect::AssemblyItem item) { assembly_ = std::move(item.key); }

    void AddMember(MemberDecl decl) {
        if (decl.name.empty()) throw ReflectionError("A member of " + name_.text + " has no name");
        // Compares with the members declared so far for this type; a name that a base class also
        // uses is not noticed here.
        for (const auto& m : members_) {
            if (m.name == decl.name) throw ReflectionError("Member '" + decl.name + "' of " + name_.text + " is registered twice");
        }
        members_.push_back(std::move(decl));
    }

    // An empty function means no creation by descriptor. Engine objects get one here because
    // CreateObject and CreateComponent use the registered makers; a record that is abstract or
    // needs constructor arguments gets one too.
    static std::function<Value()> DefaultFactory() {
        if constexpr (K == TypeKind::EngineObject) {
            return {};
        } else if constexpr (K == TypeKind::Class) {
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
                return [] { return detail::MakeValue<Held>(std::make_shared<T>()); };
            } else {
                return {};
            }
        } else if constexpr (std::default_initializable<T>) {
            return [] { return detail::MakeValue<T>(T{}); };
        } else {
            return {};
        }
    }

    reflect::TypeName name_;
    std::string assembly_ = "Assembly-CSharp";
    const Type* (*base_)() = nullptr;
    void* (*toBase_)(void*) = nullptr;
    std::vector<MemberDecl> members_;
    std::vector<::engine::Enumerator> enumerators_;
    std::function<Value()> factory_;
};

// The descriptor of a registered type, of a handle to one (shared_ptr<T>, Ref<T>: the type of
// T), or of a collection over held types. Builds it on first use.
template <class T>
const Type* TypeOf() {
    using U = std::remove_cvref_t<T>;
    static_assert(detail::TypeTraits<U>::reflectable,
                  "TypeOf<T>: T is not registered (ENGINE_REFLECT next to its definition), or is a collection "
                  "of a type without a Value representation");
    // U has no const or reference, so TypeOf<const T&>() and TypeOf<T>() share one slot.
    return detail::TypeOfExact<U>();
}

// --- Value templates ----------------------------------------------------------------------------

template <class H>
    requires(!std::is_same_v<std::remove_cvref_t<H>, Value> && detail::HeldType<std::remove_cvref_t<H>>)
Value::Value(H&& held) : Value(detail::MakeValue<std::remove_cvref_t<H>>(std::forward<H>(held))) {}

template <class H>
bool Value::Is() const {
    static_assert(detail::HeldType<H>, "Is<H>: H is not a held type (see Reflect.h)");
    if constexpr (std::is_same_v<H, Value>) {
        return type_ != nullptr;
    } else {
        return std::any_cast<H>(&payload_) != nullptr;
    }
}

template <class H>
const H& Value::Get() const {
    return const_cast<Value*>(this)->GetMutable<H>();
}

template <class H>
H& Value::GetMutable() {
    static_assert(detail::HeldType<H>, "Get<H>: H is not a held type (see Reflect.h)");
    if constexpr (std::is_same_v<H, Value>) {
        return *this;
    } else {
        // The reference points into the payload, so it is good only until the Value is assigned or
        // destroyed.
        if (H* held = std::any_cast<H>(&payload_)) return *held;
        throw BadValueCast("Cannot read a value of type " + TypeName() + " as " + TypeOf<H>()->fullName());
    }
}

template <class H>
H Value::As() const {
    static_assert(detail::HeldType<H>, "As<H>: H is not a held type (see Reflect.h)");
    if constexpr (std::is_same_v<H, Value>) {
        return *this;
    } else {
        // An exact match is copied without any conversion. Otherwise ConvertTo must deliver a
        // payload of exactly H, which the last cast checks.
        if (const H* held = std::any_cast<H>(&payload_)) return *held;
        Value converted = ConvertTo(TypeOf<H>());
        return std::any_cast<const H&>(converted.payload_);
    }
}

}  // namespace engine

// Two steps are needed: ## joins its operands before they are expanded, so without the outer macro
// each name would end in the text __COUNTER__ and repeat.
#define ENGINE_REFLECT_CONCAT_(a, b) a##b
#define ENGINE_REFLECT_CONCAT(a, b) ENGINE_REFLECT_CONCAT_(a, b)

#define ENGINE_REFLECT_SIGNATURE_(T, KIND) ::engine::TypeDecl<T, KIND> ReflectType(::engine::TypeTag<T>)

// The unnamed namespace gives each including file its own registrar, and __COUNTER__ keeps the
// names distinct within one. Later registrars of the same type find the slot filled and do nothing
// more.
#define ENGINE_REFLECT_REGISTRAR_(T)                                                                     \
    namespace {                                                                                          \
    [[maybe_unused]] const ::engine::detail::Registrar<T> ENGINE_REFLECT_CONCAT(engineReflectRegistrar_, \
                                                                                 __COUNTER__){};         \
    }

// The using lines let an item list say Field or Base unqualified in whatever namespace the macro
// is used. __VA_OPT__ drops the comma when a type has no items.
#define ENGINE_REFLECT_BODY_(T, KIND, NAME, ...)                             \
    {                                                                        \
        using ::engine::reflect::Assembly;                                   \
        using ::engine::reflect::Base;                                       \
        using ::engine::reflect::EngineType;                                 \
        using ::engine::reflect::Enumerator;                                 \
        using ::engine::reflect::Factory;                                    \
        using ::engine::reflect::Field;                                      \
        using ::engine::reflect::Property;                                   \
        return ::engine::TypeDecl<T, KIND>(NAME __VA_OPT__(, ) __VA_ARGS__); \
    }

// The plain declaration comes first because the registrar instantiates TypeOf<T>, which must
// already see ReflectType. inline allows the header to be included in many files.
#define ENGINE_REFLECT_INLINE_(T, KIND, NAME, ...) \
    ENGINE_REFLECT_SIGNATURE_(T, KIND);            \
    ENGINE_REFLECT_REGISTRAR_(T)                   \
    inline ENGINE_REFLECT_SIGNATURE_(T, KIND) ENGINE_REFLECT_BODY_(T, KIND, NAME __VA_OPT__(, ) __VA_ARGS__)

// Expects the matching DECLARE to be visible, as the registrar stands before the definition. Only
// the .cpp that uses it gets a registrar, so registration at start-up depends on that file being
// linked in.
#define ENGINE_REFLECT_OUT_OF_LINE_(T, KIND, NAME, ...) \
    ENGINE_REFLECT_REGISTRAR_(T)                        \
    ENGINE_REFLECT_SIGNATURE_(T, KIND) ENGINE_REFLECT_BODY_(T, KIND, NAME __VA_OPT__(, ) __VA_ARGS__)

#define ENGINE_REFLECT_DEFAULT_KIND_(T) ::engine::detail::DefaultKind<T>()

// Header forms: the whole registration next to the type.
#define ENGINE_REFLECT(T, NAME, ...) \
    ENGINE_REFLECT_INLINE_(T, ENGINE_REFLECT_DEFAULT_KIND_(T), NAME __VA_OPT__(, ) __VA_ARGS__)
// Choose this for records that several owners share: with ENGINE_REFLECT a plain struct gets the
// kind Struct and is held by value.
#define ENGINE_REFLECT_CLASS(T, NAME, ...) \
    ENGINE_REFLECT_INLINE_(T, ::engine::TypeKind::Class, NAME __VA_OPT__(, ) __VA_ARGS__)

// Split forms: declaration in the header, member list in the .cpp.
#define ENGINE_REFLECT_DECLARE(T) ENGINE_REFLECT_SIGNATURE_(T, ENGINE_REFLECT_DEFAULT_KIND_(T))
// Pair it with ENGINE_REFLECT_DEFINE_CLASS. The kind is part of the return type, and two functions
// that differ only in return type do not compile.
#define ENGINE_REFLECT_DECLARE_CLASS(T) ENGINE_REFLECT_SIGNATURE_(T, ::engine::TypeKind::Class)
#define ENGINE_REFLECT_DEFINE(T, NAME, ...) \
    ENGINE_REFLECT_OUT_OF_LINE_(T, ENGINE_REFLECT_DEFAULT_KIND_(T), NAME __VA_OPT__(, ) __VA_ARGS__)
#define ENGINE_REFLECT_DEFINE_CLASS(T, NAME, ...) \
    ENGINE_REFLECT_OUT_OF_LINE_(T, ::engine::TypeKind::Class, NAME __VA_OPT__(, ) __VA_ARGS__)

#include "platform/reflect/EngineTypes.h"
#include "platform/reflect/EngineObjects.h"
