/*
 * Lets run-time code work on a container it knows only as a std::any. Sequence<C> gives the
 * containers a common static interface, and MakeCollectionOps wraps it in captureless lambdas that
 * cast the std::any back to C. Elements leave as new Values and come in as Values that must
 * already hold exactly the element type. What a Sequence leaves out decides which entries of the
 * table stay unset, so callers must test an entry before using it.
 */
#pragma once
// Uniform access to each container and the type-erased operations of collection types.
#include "platform/reflect/detail/Kinds.h"

namespace engine {
namespace detail {

// --- collections ------------------------------------------------------------------------------

// Uniform access to each container: Count, At, Set, Append, Clear (and for arrays Lengths,
// Resize, Make).
template <class C>
struct Sequence;

// std::vector (List) and std::deque (Queue): indexed, appended at the back.
template <class C, TypeKind K>
struct BackInsertSequence {
    using E = typename C::value_type;
    // MakeCollectionOps branches on kind at compile time. Rank is zero for everything but arrays.
    static constexpr TypeKind kind = K;
    static constexpr int rank = 0;
    static std::size_t Count(const C& c) { return c.size(); }
    // Except for vector<bool>, decltype(auto) keeps the const reference that c[i] yields, so
    // nothing is copied here. The index is not checked; it must be below Count.
    static decltype(auto) At(const C& c, std::size_t i) { return c[i]; }  // bool by value for vector<bool>
    static void Set(C& c, std::size_t i, const E& e) { c[i] = e; }
    static void Append(C& c, const E& e) { c.push_back(e); }
    static void Clear(C& c) { c.clear(); }
};

template <class E>
struct Sequence<std::vector<E>> : BackInsertSequence<std::vector<E>, TypeKind::List> {};
template <class E>
struct Sequence<std::deque<E>> : BackInsertSequence<std::deque<E>, TypeKind::Queue> {};

// Index 0 is the bottom of the stack, so appending the elements in index order to an empty stack
// rebuilds it with the same top.
template <class E>
struct Sequence<Stack<E>> {
    static constexpr TypeKind kind = TypeKind::Stack;
    static constexpr int rank = 0;
    static std::size_t Count(const Stack<E>& c) { return c.Count(); }
    static const E& At(const Stack<E>& c, std::size_t i) { return c.FromBottom(i); }
    static void Set(Stack<E>& c, std::size_t i, const E& e) { c.FromBottom(i) = e; }
    static void Append(Stack<E>& c, const E& e) { c.Push(e); }
    static void Clear(Stack<E>& c) { c.Clear(); }
};

// Has no Set, which leaves setAt unset for sets. Append ignores the result of Add, so a caller
// that must know whether the set grew has to compare Count before and after.
template <class E>
struct Sequence<HashSet<E>> {
    static constexpr TypeKind kind = TypeKind::HashSet;
    static constexpr int rank = 0;
    static std::size_t Count(const HashSet<E>& c) { return c.Count(); }
    static const E& At(const HashSet<E>& c, std::size_t i) { return c.At(i); }
    static void Append(HashSet<E>& c, const E& e) { c.Add(e); }
    static void Clear(HashSet<E>& c) { c.Clear(); }
};

// Has no Append: an array changes its length through Resize.
template <class E>
struct Sequence<Array<E>> {
    static constexpr TypeKind kind = TypeKind::Array;
    static constexpr int rank = 1;
    static std::size_t Count(const Array<E>& c) { return c.Length(); }
    static const E& At(const Array<E>& c, std::size_t i) { return c[i]; }
    static void Set(Array<E>& c, std::size_t i, const E& e) { c[i] = e; }
    // Puts default values in place and keeps the length, unlike the other containers, which are
    // emptied.
    static void Clear(Array<E>& c) {
        for (auto& e : c) e = E{};
    }
    static std::vector<std::size_t> Lengths(const Array<E>& c) { return {c.Length()}; }
    // Reads the first length without a check, so the span must not be empty.
    static void Resize(Array<E>& c, std::span<const std::size_t> lengths) { c.Resize(lengths[0]); }
    static Array<E> Make(std::span<const std::size_t> lengths) { return Array<E>(lengths[0]); }
};

// Elements are reached by one flat index that runs over all dimensions; Lengths gives the shape.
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
    // Copies exactly R lengths, so the span must hold at least R entries; further ones are
    // ignored.
    static typename C::Lengths ToLengths(std::span<const std::size_t> lengths) {
        typename C::Lengths result{};
        for (int d = 0; d < R; ++d) result[d] = lengths[d];
        return result;
    }
    static void Resize(C& c, std::span<const std::size_t> lengths) { c.Resize(ToLengths(lengths)); }
    static C Make(std::span<const std::size_t> lengths) { return C(ToLengths(lengths)); }
};

// Has no At, Set or Append, since a dictionary is read and filled by pairs. MakeCollectionOps
// gives it forEachPair and addPair instead.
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
    return std::any_cast<const E&>(value.payload());
}

template <class C>
constexpr CollectionOps MakeCollectionOps() {
    using S = Sequence<C>;
    // Entries that no branch below assigns keep the defaults of CollectionOps.
    CollectionOps ops;
    ops.count = [](const std::any& a) { return S::Count(std::any_cast<const C&>(a)); };
    ops.clear = [](std::any& a) { S::Clear(std::any_cast<C&>(a)); };
    // False for Dictionary, which therefore gets neither at nor lengths.
    if constexpr (requires(const C& c) { S::At(c, 0); }) {
        // MakeValue takes its argument by value, so the caller gets a copy of the element; changes
        // go back through setAt.
        ops.at = [](const std::any& a, std::size_t i) { return MakeValue(S::At(std::any_cast<const C&>(a), i)); };
        // Arrays give one length per dimension, so a 2 by 3 array gives {2, 3}. Other containers
        // give their count as a single length.
        ops.lengths = [](const std::any& a) {
            if constexpr (S::kind == TypeKind::Array) {
                return S::Lengths(std::any_cast<const C&>(a));
            } else {
                return std::vector<std::size_t>{S::Count(std::any_cast<const C&>(a))};
            }
        };
    }
    // False for HashSet and Dictionary, which define no Set.
    if constexpr (requires(C& c, const typename C::value_type& e) { S::Set(c, 0, e); }) {
        ops.setAt = [](std::any& a, std::size_t i, const Value& v) {
            S::Set(std::any_cast<C&>(a), i, Exact<typename C::value_type>(v));
        };
    }
    // Arrays are left out because they grow by resize, dictionaries because they need a key as
    // well.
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
        // Key and value are copied into Values for each visit, so the visitor cannot change the
        // dictionary through them.
        ops.forEachPair = [](const std::any& a, const PairVisitor& visit) {
            for (const auto& [key, value] : std::any_cast<const C&>(a)) visit(MakeValue<K>(key), MakeValue<V>(value));
        };
        // The result of TryAdd is passed on, so the caller can tell whether the pair was added.
        ops.addPair = [](std::any& a, const Value& key, const Value& value) {
            return std::any_cast<C&>(a).TryAdd(Exact<K>(key), Exact<V>(value));
        };
    }
    return ops;
}

// One constant table per container type. Descriptors store its address, so it needs static
// storage, and inline makes all source files share it.
template <class C>
inline constexpr CollectionOps kCollectionOps = MakeCollectionOps<C>();

}  // namespace detail
}  // namespace engine
