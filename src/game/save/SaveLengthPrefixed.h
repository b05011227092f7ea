/*
 * Frames a value with its own length so that a reader can step over it when its body cannot be
 * read. Writers run their body between BeginBlock and EndBlock; readers go through ReadGuarded,
 * which narrows limit_ to the value, catches what the body throws and then moves to the value's
 * end. The readers reuse the body methods of the tagged reads. Values carry no tag, so they must
 * be read in the order and as the kinds they were written.
 */
#pragma once
// Length-prefixed values: SaveWriter's *WithLength writes and SaveReader's *WithLength reads.
//
//   int32 m, then the body as the untagged write of its kind gives it (enciphered when the
//   settings ask), where m counts from its own first byte to the end of the body: a 4-byte int32
//   is stored as 08 00 00 00 and its 4 bytes.
//
// A guarded read never reads past the body's end and always leaves the stream there, so a value
// that cannot be read (no handler, a damaged body, a handler that throws) is skipped and the next
// value is read from its own start.
#include <cstdint>
#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "game/save/SaveCollectionReaders.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveWriter.h"

namespace longhaul {

// --- writing ------------------------------------------------------------------------------------

template <class F>
void SaveWriter::WriteWithLengthBlock(F&& body) {
    // start ties the two calls together; EndBlock closes the block once body has written
    // everything.
    const int64_t start = BeginBlock();
    body();
    EndBlock(start);
}

template <class T>
void SaveWriter::WriteWithLength(const T& value) {
    WriteWithLengthBlock([&] { Write(value); });
}

template <class T>
void SaveWriter::WriteArrayWithLength(const engine::Array<T>& array) {
    WriteWithLengthBlock([&] { Write(array); });
}

template <class T>
void SaveWriter::WriteArray2DWithLength(const engine::Array2<T>& array) {
    WriteWithLengthBlock([&] {
        SaveTypeTable::Handler handler;
        // Without a handler the block is still closed, with an empty body, so the values after it
        // can be found.
        if (!FindHandler<T>(handler)) return;
        WriteBody([&](SaveWriter& writer) {
            writer.WriteInt32(2);
            // Upper bounds, not lengths: a 2 by 3 array stores rank 2, then 1 and 2, then its six
            // elements. ReadMultiArrayBody adds the 1 back.
            for (int d = 0; d < 2; ++d) writer.WriteInt32(static_cast<int32_t>(array.GetLength(d)) - 1);
            for (const auto& item : array) save_detail::WriteWith<T>(*handler, item, writer);
        });
    });
}

template <class T>
void SaveWriter::WriteArray3DWithLength(const engine::Array3<T>& array) {
    WriteWithLengthBlock([&] {
        SaveTypeTable::Handler handler;
        if (!FindHandler<T>(handler)) return;
        WriteBody([&](SaveWriter& writer) {
            writer.WriteInt32(3);
            for (int d = 0; d < 3; ++d) writer.WriteInt32(static_cast<int32_t>(array.GetLength(d)) - 1);
            for (const auto& item : array) save_detail::WriteWith<T>(*handler, item, writer);
        });
    });
}

template <class K, class V>
void SaveWriter::WriteDictionaryWithLength(const engine::Dictionary<K, V>& items) {
    WriteWithLengthBlock([&] {
        SaveTypeTable::Handler keyHandler;
        SaveTypeTable::Handler valueHandler;
        // Both handlers are looked up before anything is written, so a missing one leaves no
        // half-written dictionary.
        if (!FindHandler<K>(keyHandler) || !FindHandler<V>(valueHandler)) return;
        WriteBody([&](SaveWriter& writer) { writer.WriteDictionaryBody<K, V>(items, *keyHandler, *valueHandler); });
    });
}

template <class T>
void SaveWriter::WriteListWithLength(const std::vector<T>& items) {
    WriteWithLengthBlock([&] {
        SaveTypeTable::Handler handler;
        if (!FindHandler<T>(handler)) return;
        WriteBody([&](SaveWriter& writer) { writer.WriteSequenceBody<T>(items, *handler); });
    });
}

template <class T>
void SaveWriter::WriteHashSetWithLength(const engine::HashSet<T>& items) {
    WriteListWithLength(std::vector<T>(items.begin(), items.end()));
}

template <class T>
void SaveWriter::WriteQueueWithLength(const std::deque<T>& items) {
    WriteWithLengthBlock([&] {
        SaveTypeTable::Handler handler;
        if (!FindHandler<T>(handler)) return;
        WriteBody([&](SaveWriter& writer) { writer.WriteSequenceBody<T>(items, *handler); });
    });
}

template <class T>
void SaveWriter::WriteStackWithLength(const engine::Stack<T>& items) {
    // Pushing the elements back rebuilds the stack only from the bottom up: after pushes of 1, 2
    // and 3 the body holds 1, 2, 3 and the read leaves 3 on top.
    std::vector<T> bottomUp;
    bottomUp.reserve(items.Count());
    for (std::size_t i = 0; i < items.Count(); ++i) bottomUp.push_back(items.FromBottom(i));
    WriteListWithLength(bottomUp);
}

// --- reading ------------------------------------------------------------------------------------

template <class R, class F>
R SaveReader::ReadGuarded(F&& read, R fallback) {
    // Taken before the length is read, since the length counts its own 4 bytes. A value starting
    // at 100 with length 12 ends at 112 and has 8 bytes of body.
    const int64_t start = storage_->Position();
    const int32_t length = ReadInt32();
    // 4 is the smallest legal length, an empty body. The test stands outside the try: with a wrong
    // length the end is unknown, so there is nothing to skip to and the failure goes to the
    // caller.
    if (length < 4 || length - 4 > BytesLeft()) {
        Fail("a length-prefixed value of " + std::to_string(length) + " bytes");
    }
    const int64_t end = start + length;
    // Saved because guarded reads can nest; the inner one must hand back the limit of the outer.
    const int64_t outerLimit = limit_;
    limit_ = end;
    R result = std::move(fallback);
    try {
        // result changes only if read finishes, so a failure leaves the fallback and no half-read
        // value.
        result = read();
    } catch (const std::exception&) {
        // Skipped: the result stays the fallback.
    }
    limit_ = outerLimit;
    // Reached after success and a caught failure alike; it also passes over bytes the body left
    // unread.
    storage_->SetPosition(end);
    return result;
}

template <class T>
T SaveReader::ReadWithLength() {
    return ReadGuarded<T>([&] { return Read<T>(); }, T{});
}

template <class T>
void SaveReader::ReadIntoWithLength(T& target) {
    // The bool only gives ReadGuarded a result to return. Nothing here restores the target if
    // ReadInto fails part way.
    ReadGuarded<bool>([&] { ReadInto(target); return true; }, false);
}

template <class T>
engine::Array<T> SaveReader::ReadArrayWithLength() {
    return ReadGuarded<engine::Array<T>>([&] { return ReadArray<T>(); }, {});
}

// A stored array shorter than the target leaves the remaining elements as they are. With a longer
// one the elements that fit stay filled, and the exception ends in ReadGuarded.
template <class T>
void SaveReader::ReadArrayIntoWithLength(engine::Array<T>& target) {
    ReadGuarded<bool>(
        [&] {
            SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
            if (!handler) {
                LogUnsupported(SaveTypeTable::NameOf<T>());
                return false;
            }
            ReadBody([&](SaveReader& reader) {
                const int32_t count = reader.ReadCount(handler->MinimumBodySize());
                // The elements that fit are filled; one past the target's end fails the read.
                const save_detail::ElementReader<T> read(*handler);
                for (int32_t i = 0; i < count; ++i) read.ReadElementInto(reader, target.at(static_cast<std::size_t>(i)));
            });
            return true;
        },
        false);
}

template <class T, int Rank>
engine::MultiArray<T, Rank> SaveReader::ReadMultiArrayWithLength() {
    using Array = engine::MultiArray<T, Rank>;
    return ReadGuarded<Array>(
        [&] {
            SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
            if (!handler) {
                LogUnsupported(SaveTypeTable::NameOf<T>());
                return Array(typename Array::Lengths{});
            }
            // The empty tag shows only in the log message about a rank mismatch.
            return ReadBody([&](SaveReader& reader) { return reader.ReadMultiArrayBody<T, Rank>(*handler, {}); });
        },
        Array(typename Array::Lengths{}));
}

template <class T>
engine::Array2<T> SaveReader::ReadArray2DWithLength() {
    return ReadMultiArrayWithLength<T, 2>();
}

template <class T>
engine::Array3<T> SaveReader::ReadArray3DWithLength() {
    return ReadMultiArrayWithLength<T, 3>();
}

// A key stored twice fails the body read, so the whole dictionary comes back empty, not just the
// pairs after it.
template <class K, class V>
engine::Dictionary<K, V> SaveReader::ReadDictionaryWithLength() {
    using Items = engine::Dictionary<K, V>;
    return ReadGuarded<Items>(
        [&] {
            SaveTypeTable::Handler keyHandler = SaveTypeTable::GetHandlerFor<K>();
            SaveTypeTable::Handler valueHandler = SaveTypeTable::GetHandlerFor<V>();
            if (!keyHandler || !valueHandler) {
                LogUnsupported(!keyHandler ? SaveTypeTable::NameOf<K>() : SaveTypeTable::NameOf<V>());
                return Items();
            }
            return ReadBody(
                [&](SaveReader& reader) { return reader.ReadDictionaryBody<K, V>(*keyHandler, *valueHandler); });
        },
        Items());
}

template <class T, class Add>
void SaveReader::ReadUntaggedSequence(Add&& add) {
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return;
    }
    ReadBody([&](SaveReader& reader) { reader.ReadSequenceBody<T>(*handler, add); });
}

// put adds one element to the container. The container lives inside the guarded lambda, so a
// failure at the fifth element drops the first four with it and the caller gets C().
template <class C, class T, class Put>
C SaveReader::ReadSequenceWithLength(Put put) {
    return ReadGuarded<C>(
        [&] {
            C items;
            ReadUntaggedSequence<T>([&](T item) { put(items, std::move(item)); });
            return items;
        },
        C());
}

template <class T>
std::vector<T> SaveReader::ReadListWithLength() {
    return ReadSequenceWithLength<std::vector<T>, T>([](auto& items, T item) { items.push_back(std::move(item)); });
}

template <class T>
engine::HashSet<T> SaveReader::ReadHashSetWithLength() {
    return ReadSequenceWithLength<engine::HashSet<T>, T>([](auto& items, T item) { items.Add(item); });
}

template <class T>
std::deque<T> SaveReader::ReadQueueWithLength() {
    return ReadSequenceWithLength<std::deque<T>, T>([](auto& items, T item) { items.push_back(std::move(item)); });
}

template <class T>
engine::Stack<T> SaveReader::ReadStackWithLength() {
    // Elements arrive bottom first, as WriteStackWithLength stores them, so the last push is the
    // top.
    return ReadSequenceWithLength<engine::Stack<T>, T>([](auto& items, T item) { items.Push(std::move(item)); });
}

}  // namespace longhaul
