#pragma once
// Every entry of a save target read without type arguments (SaveReader::ReadAll): tag -> value,
// plus typed getters. A getter of an absent tag logs one error line and returns the default; a
// stored value of another collection form, or an element of another type, throws BadValueCast.
// Null elements stay null. A snapshot: it does not follow later changes of the target.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect/Collections.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class SaveValueCache : public engine::Dictionary<std::string, engine::Value> {
public:
    bool HasTag(std::string_view tag) const { return ContainsKey(std::string(tag)); }

    template <class T>
    T Get(std::string_view tag) const {
        const engine::Value* stored = Find(tag);
        if (!stored) return T{};
        return Element<T>(*stored);
    }
    template <class T>
    engine::Array<T> GetArray(std::string_view tag) const {
        engine::Array<T> result;
        if (const engine::Value* stored = FindCollection(tag, engine::TypeKind::Array, 1)) {
            result = engine::Array<T>(CountOf(*stored));
            for (std::size_t i = 0; i < result.Length(); ++i) result[i] = ElementAt<T>(*stored, i);
        }
        return result;
    }
    template <class T>
    engine::Array2<T> GetArray2D(std::string_view tag) const {
        return GetMultiArray<T, 2>(tag);
    }
    template <class T>
    engine::Array3<T> GetArray3D(std::string_view tag) const {
        return GetMultiArray<T, 3>(tag);
    }
    template <class T>
    std::vector<T> GetList(std::string_view tag) const {
        std::vector<T> result;
        ForEachElement<T>(tag, engine::TypeKind::List, [&](T item) { result.push_back(std::move(item)); });
        return result;
    }
    template <class T>
    engine::HashSet<T> GetHashSet(std::string_view tag) const {
        engine::HashSet<T> result;
        ForEachElement<T>(tag, engine::TypeKind::HashSet, [&](T item) { result.Add(item); });
        return result;
    }
    template <class T>
    std::deque<T> GetQueue(std::string_view tag) const {
        std::deque<T> result;
        ForEachElement<T>(tag, engine::TypeKind::Queue, [&](T item) { result.push_back(std::move(item)); });
        return result;
    }
    // Elements run bottom up, so pushing them keeps the stored top on top.
    template <class T>
    engine::Stack<T> GetStack(std::string_view tag) const {
        engine::Stack<T> result;
        ForEachElement<T>(tag, engine::TypeKind::Stack, [&](T item) { result.Push(std::move(item)); });
        return result;
    }
    template <class K, class V>
    engine::Dictionary<K, V> GetDictionary(std::string_view tag) const {
        engine::Dictionary<K, V> result;
        if (const engine::Value* stored = FindCollection(tag, engine::TypeKind::Dictionary, 0)) {
            stored->type()->ForEachPair(*stored, [&](const engine::Value& key, const engine::Value& value) {
                result.Add(Element<K>(key), Element<V>(value));
            });
        }
        return result;
    }

private:
    // The stored value; null after logging when the tag is absent.
    const engine::Value* Find(std::string_view tag) const;
    // The stored value, checked to be a collection of `kind` (and `rank` for arrays); null after
    // logging when the tag is absent, BadValueCast for another form.
    const engine::Value* FindCollection(std::string_view tag, engine::TypeKind kind, int rank) const;
    static std::size_t CountOf(const engine::Value& collection) { return collection.type()->Count(collection); }

    template <class T>
    static T Element(const engine::Value& value) {
        if (value.IsNull()) return T{};
        return value.As<T>();
    }
    template <class T>
    static T ElementAt(const engine::Value& collection, std::size_t index) {
        return Element<T>(collection.type()->ElementAt(collection, index));
    }
    template <class T, class Add>
    void ForEachElement(std::string_view tag, engine::TypeKind kind, Add&& add) const {
        if (const engine::Value* stored = FindCollection(tag, kind, 0)) {
            const std::size_t count = CountOf(*stored);
            for (std::size_t i = 0; i < count; ++i) add(ElementAt<T>(*stored, i));
        }
    }
    template <class T, int Rank>
    engine::MultiArray<T, Rank> GetMultiArray(std::string_view tag) const {
        typename engine::MultiArray<T, Rank>::Lengths lengths{};
        const engine::Value* stored = FindCollection(tag, engine::TypeKind::Array, Rank);
        if (!stored) return engine::MultiArray<T, Rank>(lengths);
        const std::vector<std::size_t> storedLengths = stored->type()->Lengths(*stored);
        for (int d = 0; d < Rank; ++d) lengths[d] = storedLengths[d];
        engine::MultiArray<T, Rank> result(lengths);
        for (std::size_t n = 0; n < result.Length(); ++n) result.At(n) = ElementAt<T>(*stored, n);
        return result;
    }
};

}  // namespace longhaul
