#pragma once
// Containers with the shapes the game's data model uses:
//   Array<T>            one-dimensional array (distinct from std::vector, which is the List)
//   Array2<T>/Array3<T> rectangular arrays, row-major storage, last index varying fastest
//   Dictionary<K, V>    map that enumerates in insertion order
//   HashSet<T>          set that enumerates in insertion order
//   Stack<T>            vector-backed stack with both enumeration orders spelled out
// Queues are plain std::deque<T> (front to back).
//
// Removal: Dictionary::Remove and HashSet::Remove close the gap, so the remaining entries keep
// their relative order and a later Add always goes to the end.
#include <array>
#include <concepts>
#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <list>
#include <ranges>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

// Thrown by Dictionary reads of a missing key.
class KeyNotFoundException : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Thrown by Pop/Peek of an empty Stack.
class InvalidOperationException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

namespace detail {
template <class T>
concept Hashable = requires(const T& value) {
    { std::hash<T>{}(value) } -> std::convertible_to<std::size_t>;
};

// Element storage: contiguous, except for bool, which std::vector packs into bits (no bool&).
template <class T>
using Storage = std::conditional_t<std::is_same_v<T, bool>, std::deque<bool>, std::vector<T>>;

template <class T>
Storage<T> ToStorage(std::vector<T>&& items) {
    if constexpr (std::is_same_v<T, bool>) {
        return Storage<T>(items.begin(), items.end());
    } else {
        return std::move(items);
    }
}

// Stands in for the hash index of elements that have no std::hash.
struct NoIndex {
    void clear() {}
};

[[noreturn]] inline void ThrowIndex(std::size_t index, std::size_t length) {
    throw std::out_of_range("Index " + std::to_string(index) + " is outside an array of length " +
                            std::to_string(length));
}
}  // namespace detail

// A one-dimensional array. operator[] is unchecked like std::vector's; at() checks.
template <class T>
class Array {
public:
    using value_type = T;

    Array() = default;
    explicit Array(std::size_t length) : items_(length) {}
    Array(std::initializer_list<T> items) : items_(items) {}
    explicit Array(std::vector<T> items) : items_(detail::ToStorage(std::move(items))) {}

    std::size_t Length() const { return items_.size(); }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    T& operator[](std::size_t i) { return items_[i]; }
    const T& operator[](std::size_t i) const { return items_[i]; }
    T& at(std::size_t i) {
        if (i >= items_.size()) detail::ThrowIndex(i, items_.size());
        return items_[i];
    }
    const T& at(std::size_t i) const { return const_cast<Array&>(*this).at(i); }

    // Changes the length, keeping the leading elements; new ones are default values.
    void Resize(std::size_t length) { items_.resize(length); }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    T* data()
        requires(!std::is_same_v<T, bool>)
    {
        return items_.data();
    }
    const T* data() const
        requires(!std::is_same_v<T, bool>)
    {
        return items_.data();
    }
    const detail::Storage<T>& items() const { return items_; }

    friend bool operator==(const Array& a, const Array& b)
        requires std::equality_comparable<T>
    {
        return a.items_ == b.items_;
    }

private:
    detail::Storage<T> items_;
};

// A rectangular array of Rank dimensions (2 or 3). Elements are stored in row-major order, the
// last index varying fastest, which is also the order of the flat index used by At(flat).
template <class T, int Rank>
class MultiArray {
    static_assert(Rank == 2 || Rank == 3, "MultiArray has two or three dimensions");

public:
    using value_type = T;
    using Lengths = std::array<std::size_t, Rank>;
    static constexpr int rank = Rank;

    MultiArray() { lengths_.fill(0); }
    explicit MultiArray(const Lengths& lengths) : lengths_(lengths), items_(Total(lengths)) {}
    MultiArray(std::size_t d0, std::size_t d1)
        requires(Rank == 2)
        : MultiArray(Lengths{d0, d1}) {}
    MultiArray(std::size_t d0, std::size_t d1, std::size_t d2)
        requires(Rank == 3)
        : MultiArray(Lengths{d0, d1, d2}) {}

    std::size_t GetLength(int dimension) const {
        if (dimension < 0 || dimension >= Rank) {
            throw std::out_of_range("Dimension " + std::to_string(dimension) + " of an array of rank " +
                                    std::to_string(Rank));
        }
        return lengths_[dimension];
    }
    const Lengths& lengths() const { return lengths_; }
    std::size_t Length() const { return items_.size(); }

    template <class... I>
        requires(sizeof...(I) == Rank)
    T& operator()(I... indices) {
        return items_[FlatIndex({static_cast<std::size_t>(indices)...})];
    }
    template <class... I>
        requires(sizeof...(I) == Rank)
    const T& operator()(I... indices) const {
        return items_[FlatIndex({static_cast<std::size_t>(indices)...})];
    }

    // Element by flat index (row-major).
    T& At(std::size_t flat) {
        if (flat >= items_.size()) detail::ThrowIndex(flat, items_.size());
        return items_[flat];
    }
    const T& At(std::size_t flat) const { return const_cast<MultiArray&>(*this).At(flat); }

    // Changes the lengths. Elements whose indices exist in both shapes keep their values.
    void Resize(const Lengths& lengths) {
        MultiArray resized(lengths);
        Lengths index{};
        for (std::size_t flat = 0; flat < items_.size(); ++flat) {
            std::size_t rest = flat;
            bool inside = true;
            for (int d = Rank - 1; d >= 0; --d) {
                index[d] = rest % lengths_[d];
                rest /= lengths_[d];
                inside = inside && index[d] < lengths[d];
            }
            if (inside) resized.items_[resized.FlatIndex(index)] = std::move(items_[flat]);
        }
        *this = std::move(resized);
    }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    friend bool operator==(const MultiArray& a, const MultiArray& b)
        requires std::equality_comparable<T>
    {
        return a.lengths_ == b.lengths_ && a.items_ == b.items_;
    }

private:
    static std::size_t Total(const Lengths& lengths) {
        std::size_t total = 1;
        for (std::size_t length : lengths) total *= length;
        return total;
    }

    // Checked: a wrong index is a clear error rather than a read of another element.
    std::size_t FlatIndex(const Lengths& index) const {
        std::size_t flat = 0;
        for (int d = 0; d < Rank; ++d) {
            if (index[d] >= lengths_[d]) detail::ThrowIndex(index[d], lengths_[d]);
            flat = flat * lengths_[d] + index[d];
        }
        return flat;
    }

    Lengths lengths_;
    detail::Storage<T> items_;
};

template <class T>
using Array2 = MultiArray<T, 2>;
template <class T>
using Array3 = MultiArray<T, 3>;

// A map that enumerates its pairs in insertion order. Keys need operator==; keys with a
// std::hash are found in constant time, others by a linear search.
template <class K, class V>
class Dictionary {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<const K, V>;

    Dictionary() = default;
    Dictionary(std::initializer_list<std::pair<K, V>> pairs) {
        for (const auto& [key, value] : pairs) Add(key, value);
    }
    Dictionary(const Dictionary& other) { CopyFrom(other); }
    Dictionary(Dictionary&&) noexcept = default;
    Dictionary& operator=(const Dictionary& other) {
        if (this != &other) {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    Dictionary& operator=(Dictionary&&) noexcept = default;

    std::size_t Count() const { return entries_.size(); }

    // Throws std::invalid_argument when the key is present; the dictionary is left unchanged.
    void Add(const K& key, V value) {
        if (Find(key) != entries_.end()) throw std::invalid_argument("An item with the same key has already been added");
        Insert(key, std::move(value));
    }
    // Adds or replaces (the indexer assignment). A replaced pair keeps its position.
    void Set(const K& key, V value) {
        auto it = Find(key);
        if (it != entries_.end()) {
            it->second = std::move(value);
        } else {
            Insert(key, std::move(value));
        }
    }
    bool TryAdd(const K& key, V value) {
        if (Find(key) != entries_.end()) return false;
        Insert(key, std::move(value));
        return true;
    }
    bool TryGetValue(const K& key, V& value) const {
        auto it = Find(key);
        if (it == entries_.end()) return false;
        value = it->second;
        return true;
    }
    // Reads an existing key; a missing key throws KeyNotFoundException.
    V& at(const K& key) {
        auto it = Find(key);
        if (it == entries_.end()) throw KeyNotFoundException("The given key was not present in the dictionary");
        return it->second;
    }
    const V& at(const K& key) const { return const_cast<Dictionary&>(*this).at(key); }
    const V& operator[](const K& key) const { return at(key); }
    // Access for writing: a missing key is added with a default value first.
    V& operator[](const K& key) {
        auto it = Find(key);
        if (it == entries_.end()) return Insert(key, V{});
        return it->second;
    }
    bool ContainsKey(const K& key) const { return Find(key) != entries_.end(); }
    bool ContainsValue(const V& value) const
        requires std::equality_comparable<V>
    {
        for (const auto& entry : entries_) {
            if (entry.second == value) return true;
        }
        return false;
    }
    bool Remove(const K& key) {
        auto it = Find(key);
        if (it == entries_.end()) return false;
        if constexpr (detail::Hashable<K>) index_.erase(key);
        entries_.erase(it);
        return true;
    }
    void Clear() {
        entries_.clear();
        index_.clear();
    }

    std::vector<K> Keys() const {
        std::vector<K> keys;
        keys.reserve(entries_.size());
        for (const auto& entry : entries_) keys.push_back(entry.first);
        return keys;
    }
    std::vector<V> Values() const {
        std::vector<V> values;
        values.reserve(entries_.size());
        for (const auto& entry : entries_) values.push_back(entry.second);
        return values;
    }

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // Same pairs in the same order.
    friend bool operator==(const Dictionary& a, const Dictionary& b)
        requires std::equality_comparable<K> && std::equality_comparable<V>
    {
        return a.entries_ == b.entries_;
    }

private:
    using Entries = std::list<value_type>;
    using Index = std::conditional_t<detail::Hashable<K>, std::unordered_map<K, typename Entries::iterator>, detail::NoIndex>;

    void CopyFrom(const Dictionary& other) {
        for (const auto& entry : other.entries_) Insert(entry.first, entry.second);
    }

    V& Insert(const K& key, V value) {
        auto it = entries_.emplace(entries_.end(), key, std::move(value));
        if constexpr (detail::Hashable<K>) index_.emplace(key, it);
        return it->second;
    }

    typename Entries::iterator Find(const K& key) {
        if constexpr (detail::Hashable<K>) {
            auto found = index_.find(key);
            return found == index_.end() ? entries_.end() : found->second;
        } else {
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if (it->first == key) return it;
            }
            return entries_.end();
        }
    }
    typename Entries::const_iterator Find(const K& key) const { return const_cast<Dictionary&>(*this).Find(key); }

    Entries entries_;
    [[no_unique_address]] Index index_{};
};

// A set that enumerates in insertion order. Elements need operator==; elements with a std::hash
// are found in constant time, others by a linear search.
template <class T>
class HashSet {
public:
    using value_type = T;

    HashSet() = default;
    HashSet(std::initializer_list<T> items) {
        for (const auto& item : items) Add(item);
    }

    std::size_t Count() const { return items_.size(); }
    // False (and no change) when the element is present already.
    bool Add(const T& item) {
        if (Contains(item)) return false;
        if constexpr (detail::Hashable<T>) index_.emplace(item, items_.size());
        items_.push_back(item);
        return true;
    }
    bool Contains(const T& item) const { return IndexOf(item) != npos; }
    bool Remove(const T& item) {
        std::size_t at = IndexOf(item);
        if (at == npos) return false;
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
        if constexpr (detail::Hashable<T>) {
            index_.erase(item);
            for (auto& entry : index_) {
                if (entry.second > at) --entry.second;
            }
        }
        return true;
    }
    void Clear() {
        items_.clear();
        index_.clear();
    }

    // Element by enumeration position.
    const T& At(std::size_t i) const {
        if (i >= items_.size()) detail::ThrowIndex(i, items_.size());
        return items_[i];
    }

    auto begin() const { return items_.cbegin(); }
    auto end() const { return items_.cend(); }

    // Same elements in the same order.
    friend bool operator==(const HashSet& a, const HashSet& b)
        requires std::equality_comparable<T>
    {
        return a.items_ == b.items_;
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    using Index = std::conditional_t<detail::Hashable<T>, std::unordered_map<T, std::size_t>, detail::NoIndex>;

    std::size_t IndexOf(const T& item) const {
        if constexpr (detail::Hashable<T>) {
            auto found = index_.find(item);
            return found == index_.end() ? npos : found->second;
        } else {
            for (std::size_t i = 0; i < items_.size(); ++i) {
                if (items_[i] == item) return i;
            }
            return npos;
        }
    }

    detail::Storage<T> items_;
    [[no_unique_address]] Index index_{};
};

// A last-in first-out stack. There is no begin()/end(): say which order you mean.
// BottomToTop() is the push order (pushing the elements in that order rebuilds the stack);
// TopToBottom() is the pop order.
template <class T>
class Stack {
public:
    using value_type = T;

    std::size_t Count() const { return items_.size(); }
    void Push(T item) { items_.push_back(std::move(item)); }
    // Throws InvalidOperationException on an empty stack.
    T Pop() {
        T top = std::move(CheckedTop());
        items_.pop_back();
        return top;
    }
    T& Peek() { return CheckedTop(); }
    const T& Peek() const { return const_cast<Stack&>(*this).CheckedTop(); }
    bool TryPop(T& item) {
        if (items_.empty()) return false;
        item = Pop();
        return true;
    }
    bool Contains(const T& item) const
        requires std::equality_comparable<T>
    {
        for (const auto& element : items_) {
            if (element == item) return true;
        }
        return false;
    }
    void Clear() { items_.clear(); }

    const detail::Storage<T>& BottomToTop() const { return items_; }
    auto TopToBottom() const { return std::views::reverse(items_); }

    // Element by position from the bottom (0 is the first pushed).
    T& FromBottom(std::size_t i) {
        if (i >= items_.size()) detail::ThrowIndex(i, items_.size());
        return items_[i];
    }
    const T& FromBottom(std::size_t i) const { return const_cast<Stack&>(*this).FromBottom(i); }

    friend bool operator==(const Stack& a, const Stack& b)
        requires std::equality_comparable<T>
    {
        return a.items_ == b.items_;
    }

private:
    T& CheckedTop() {
        if (items_.empty()) throw InvalidOperationException("Stack empty.");
        return items_.back();
    }

    detail::Storage<T> items_;
};

}  // namespace engine
