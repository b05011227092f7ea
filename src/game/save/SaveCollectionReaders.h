/*
 * Reads collections whose element types are fixed at compile time. A tagged read looks up the
 * element handlers, opens the entry with OpenEntry and runs a body method through ReadBody. The
 * body methods expect the reader to stand at the start of a body already, which lets
 * length-prefixed values share them. Without a handler the type is logged and an empty result
 * returned before any entry is opened.
 */
#pragma once
// The collection reads of SaveReader: arrays of rank 2 and 3, lists, hash sets, queues, stacks and
// dictionaries under a tag, and the bodies of collections nested inside a record's value. Bounded by the current entry like every other read.
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/save/SaveReader.h"

namespace longhaul {

template <class T, int Rank>
engine::MultiArray<T, Rank> SaveReader::ReadMultiArray(std::string_view tag) {
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return engine::MultiArray<T, Rank>(typename engine::MultiArray<T, Rank>::Lengths{});
    }
    OpenEntry(SaveCollectionKind::Array, handler.get(), nullptr, tag);
    return ReadBody([&](SaveReader& reader) { return reader.ReadMultiArrayBody<T, Rank>(*handler, tag); });
}

// tag serves only the log message, and a read without a tag passes an empty one. Bounds come in
// dimension order, then the elements in one flat run.
template <class T, int Rank>
engine::MultiArray<T, Rank> SaveReader::ReadMultiArrayBody(const SaveTypeHandler& handler, std::string_view tag) {
    const int32_t rank = ReadInt32();
    if (rank != Rank) {
        LogRankMismatch(tag, rank, Rank);
    }
    typename engine::MultiArray<T, Rank>::Lengths lengths{};
    for (int d = 0; d < Rank; ++d) {
        const int32_t upperBound = ReadInt32();
        if (upperBound < -1) Fail("an array dimension with upper bound " + std::to_string(upperBound));
        lengths[d] = static_cast<std::size_t>(upperBound + 1);
    }
    // Comes before the array is allocated, so that damaged lengths are refused first.
    const uint64_t total = CheckArrayTotal(lengths, handler.MinimumBodySize());
    engine::MultiArray<T, Rank> array(lengths);
    const save_detail::ElementReader<T> read(handler);
    // Contiguous storage takes the whole run through one pointer; other storage is filled element
    // by element by flat index. An empty array is left out since it has no first element to point
    // to.
    if constexpr (std::contiguous_iterator<decltype(array.begin())>) {
        if (total > 0) read.ReadRun(*this, std::to_address(array.begin()), static_cast<std::size_t>(total));
    } else {
        for (uint64_t n = 0; n < total; ++n) array.At(n) = read(*this);
    }
    return array;
}

template <class T>
engine::Array2<T> SaveReader::ReadArray2D(std::string_view tag) {
    return ReadMultiArray<T, 2>(tag);
}

template <class T>
engine::Array3<T> SaveReader::ReadArray3D(std::string_view tag) {
    return ReadMultiArray<T, 3>(tag);
}

// Calls add once per element in stored order, so each container decides how an element goes in.
// Without a handler add is not called and the caller's container stays empty.
template <class T, class Add>
void SaveReader::ReadSequence(std::string_view tag, SaveCollectionKind kind, Add&& add) {
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return;
    }
    OpenEntry(kind, handler.get(), nullptr, tag);
    ReadBody([&](SaveReader& reader) { reader.ReadSequenceBody<T>(*handler, add); });
}

template <class T, class Add>
void SaveReader::ReadSequenceBody(const SaveTypeHandler& handler, Add&& add) {
    Skip(1);
    const int32_t count = ReadCount(handler.MinimumBodySize());
    const save_detail::ElementReader<T> read(handler);
    for (int32_t i = 0; i < count; ++i) add(read(*this));
}

// Appends to items. The plain path is chosen in two steps: the type must qualify at compile time
// and its handler at run time; otherwise elements are read one at a time.
template <class T>
void SaveReader::ReadListRun(const SaveTypeHandler& handler, std::vector<T>& items) {
    const save_detail::ElementReader<T> read(handler);
    if constexpr (save_detail::kPlainReadCandidate<T>) {
        if (read.plain()) {
            Skip(1);
            // The count is read against the smallest element size before the resize allocates for
            // it.
            const auto count = static_cast<std::size_t>(ReadCount(handler.MinimumBodySize()));
            const std::size_t start = items.size();
            items.resize(start + count);
            // The run goes behind the elements already there: with 2 present and a count of 3, it
            // fills indexes 2 to 4.
            read.ReadRun(*this, items.data() + start, count);
            return;
        }
    }
    ReadSequenceBody<T>(handler, [&](T item) { items.push_back(std::move(item)); });
}

template <class T>
std::vector<T> SaveReader::ReadListBody(const SaveTypeHandler& handler) {
    std::vector<T> items;
    ReadListRun<T>(handler, items);
    return items;
}

template <class T>
std::vector<T> SaveReader::ReadList(std::string_view tag) {
    std::vector<T> items;
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return items;
    }
    OpenEntry(SaveCollectionKind::List, handler.get(), nullptr, tag);
    ReadBody([&](SaveReader& reader) { reader.ReadListRun<T>(*handler, items); });
    return items;
}

template <class T>
engine::HashSet<T> SaveReader::ReadHashSet(std::string_view tag) {
    engine::HashSet<T> items;
    ReadSequence<T>(tag, SaveCollectionKind::HashSet, [&](T item) { items.Add(item); });
    return items;
}

template <class T>
std::deque<T> SaveReader::ReadQueue(std::string_view tag) {
    std::deque<T> items;
    // Stored order is queue order, so the first element stored ends at the front.
    ReadSequence<T>(tag, SaveCollectionKind::Queue, [&](T item) { items.push_back(std::move(item)); });
    return items;
}

template <class T>
engine::Stack<T> SaveReader::ReadStack(std::string_view tag) {
    engine::Stack<T> items;
    // The last element stored ends on top, so a stack has to be stored from the bottom up.
    ReadSequence<T>(tag, SaveCollectionKind::Stack, [&](T item) { items.Push(std::move(item)); });
    return items;
}

template <class K, class V>
engine::Dictionary<K, V> SaveReader::ReadDictionary(std::string_view tag) {
    engine::Dictionary<K, V> items;
    SaveTypeTable::Handler keyHandler = SaveTypeTable::GetHandlerFor<K>();
    SaveTypeTable::Handler valueHandler = SaveTypeTable::GetHandlerFor<V>();
    if (!keyHandler || !valueHandler) {
        LogUnsupported(!keyHandler ? SaveTypeTable::NameOf<K>() : SaveTypeTable::NameOf<V>());
        return items;
    }
    // The value handler goes first and the key handler second, the reverse of the template
    // arguments.
    OpenEntry(SaveCollectionKind::Dictionary, valueHandler.get(), keyHandler.get(), tag);
    ReadBody([&](SaveReader& reader) { items = reader.ReadDictionaryBody<K, V>(*keyHandler, *valueHandler); });
    return items;
}

template <class K, class V>
engine::Dictionary<K, V> SaveReader::ReadDictionaryBody(const SaveTypeHandler& keyHandler,
                                                        const SaveTypeHandler& valueHandler) {
    engine::Dictionary<K, V> items;
    Skip(2);
    // A pair takes at least the sum of both minimum sizes: with 4 and 2, ten pairs need 60 bytes.
    const int32_t count = ReadCount(keyHandler.MinimumBodySize() + valueHandler.MinimumBodySize());
    const save_detail::ElementReader<K> readKey(keyHandler);
    const save_detail::ElementReader<V> readValue(valueHandler);
    for (int32_t i = 0; i < count; ++i) {
        // Separate statements fix the order key, then value; as arguments of one call the two
        // reads could run in either order.
        K key = readKey(*this);
        V value = readValue(*this);
        if (!items.TryAdd(key, std::move(value))) Fail("a dictionary key stored twice");
    }
    return items;
}

}  // namespace longhaul
