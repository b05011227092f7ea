/*
 * Builds the descriptors of collection types the first time they are named. TypeOfExact keeps one
 * slot per C++ type and lets TypeTraits fill it; for collections that leads to BuildCollection,
 * which names the key and element types, fills a TypeData and registers it. MakeCollectionMakers
 * works the other way round and offers, for one element type, functions that name the collections
 * over it, so a collection can be found at run time.
 */
#pragma once
// Collection types over held element types: their makers and descriptors.
#include "platform/reflect/detail/PayloadOps.h"

namespace engine {
namespace detail {

// Taking the addresses registers nothing; a collection type is built when its maker is called.
// BuildCollection does not use these makers, since those for vector<H> would need
// vector<vector<H>> and so on without end.
template <class H>
CollectionMakers MakeCollectionMakers() {
    CollectionMakers makers;
    makers.list = &TypeOf<std::vector<H>>;
    makers.queue = &TypeOf<std::deque<H>>;
    makers.stack = &TypeOf<Stack<H>>;
    // Arrays are created by length and cleared with E{}, so their elements need a default
    // constructor. The index is the rank minus one: array[1] makes the two-dimensional type.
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
    // Stays null for everything but dictionaries.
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
    // Must come after kind, key and element are set, as the name is made from them.
    NameCollectionType(data);
    // Struct stands for "held by value" here: HeldFor<C, Struct> is C itself, which matches the
    // casts in CollectionOps.
    data.ops = MakeTypeOps<C, TypeKind::Struct>();
    data.factory = [] { return MakeValue<C>(C{}); };
    data.collection = &kCollectionOps<C>;
    // The slot is filled last. If a step before this throws, it stays empty and the next request
    // tries again.
    slot.type = RegisterType(std::move(owned));
}

// Elements are copied in and out of Values, so they must be held types with a copy constructor. A
// Class record qualifies as shared_ptr<T> but not as plain T.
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
// Keys need a usable equality for lookup; values do not.
template <class K, class V>
struct TypeTraits<Dictionary<K, V>> {
    static constexpr bool reflectable =
        CollectionTraits<K>::reflectable && CollectionTraits<V>::reflectable && Comparable<K>::value;
    static constexpr bool isHeld = reflectable;
    static void Build(TypeSlot& slot) { BuildCollection<Dictionary<K, V>>(slot); }
};

// The slot is constant-initialized, so this works during static initialization. Build gets it by
// reference, so a nested request for the same T can enter again and fill it, which a static
// initialized by the build itself would not allow.
template <class T>
const Type* TypeOfExact() {
    static TypeSlot slot;
    if (!slot.type) TypeTraits<T>::Build(slot);
    return slot.type;
}

}  // namespace detail
}  // namespace engine
