#pragma once
// Writes tagged entries into the stream of a storage, then commits. One writer per save
// operation; disposing it without committing leaves the target as it was.
//
//   SaveWriter writer(SaveSettings::FromIdentifier("profiles/p1.sav"));
//   writer.Write(int32_t{5}, "a");     // one entry: 7E 01 61 0A 00 00 00 FF 56 08 A8 E2 05 00 00 00 7B
//   writer.Save();                     // merge: the target's other entries are kept after the new ones
#include <cstdint>
#include <memory>
#include <deque>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/save/SaveSettings.h"
#include "game/save/SaveStorage.h"
#include "game/save/SaveTypeHandler.h"
#include "game/save/SaveTypeTable.h"
#include "game/save/SaveTypes.h"
#include "platform/reflect/Collections.h"
#include "platform/reflect/Decimal.h"

namespace longhaul {

class SaveWriter {
public:
    explicit SaveWriter(const SaveSettings& settings);
    static std::unique_ptr<SaveWriter> Create(const SaveSettings& settings);
    static std::unique_ptr<SaveWriter> Create(std::string_view identifier);
    static std::unique_ptr<SaveWriter> Create(std::string_view identifier, const SaveSettings& settings);
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    SaveSettings& settings() { return settings_; }
    const SaveSettings& settings() const { return settings_; }
    SaveStorage& storage() { return *storage_; }
    // Tags of the entries written so far, in order (duplicates kept).
    const std::vector<std::string>& writtenTags() const { return writtenTags_; }

    // --- entries --------------------------------------------------------------------------------

    // Marker, tag, length placeholder and type header. Logs and writes nothing without a handler.
    // With the cipher on and no password configured, throws SaveCipherException.
    void WriteEntryHeader(std::string_view tag, SaveCollectionKind kind, const SaveTypeHandler* typeHandler,
                          const SaveTypeHandler* secondHandler = nullptr);
    void WriteEntryHeaderDefault(SaveCollectionKind kind, const SaveTypeHandler* typeHandler,
                                 const SaveTypeHandler* secondHandler = nullptr) {
        WriteEntryHeader(settings_.tag(), kind, typeHandler, secondHandler);
    }
    void WriteOpenBrace() { WriteByte(SaveMarker::kTerminator); }
    // Back-patches the length of the open entry.
    void CloseEntry();
    void WriteRaw(std::span<const uint8_t> bytes);
    void MarkTagWritten(std::string tag) { writtenTags_.push_back(std::move(tag)); }

    // With `merge`, when the target exists, copies its entries whose tags this writer did not
    // write after the new ones; then commits the storage. Drops the target's tag cache. A target
    // that cannot be walked to its end is damaged: its entries before the damage are carried
    // over, a damaged file is moved aside as "<name>.damaged-<n>" first (one error line names it
    // and the offset), and the save goes on.
    void Commit(bool merge);
    void Save() { Commit(true); }
    // Merges the entries of `bytes` instead of the stored target, then commits; damaged bytes
    // carry over the entries before the damage and set damageOffset.
    void CommitOver(std::span<const uint8_t> bytes);
    // Where the merged content was found damaged at the last commit; none when it was whole.
    const std::optional<int64_t>& damageOffset() const { return damageOffset_; }
    // Copies the stored target into this writer with one entry's tag changed; false (and nothing
    // written) when the old tag is absent. Does not commit.
    bool RenameTag(std::string_view oldTag, std::string_view newTag);
    bool RenameTag(std::string_view newTag) { return RenameTag(settings_.tag(), newTag); }

    // A writer over fresh memory with the cipher off and this writer's cipher type.
    std::unique_ptr<SaveWriter> CreateMemoryWriter() const;
    // The memory writer's bytes enciphered with this writer's cipher type.
    std::vector<uint8_t> EncipherBytes(SaveWriter& memoryWriter, std::string_view password) const;

    void Dispose();

    // --- primitives (little-endian) -------------------------------------------------------------

    void WriteByte(uint8_t value) { Put(&value, 1); }
    void WriteSByte(int8_t value) { WriteByte(static_cast<uint8_t>(value)); }
    void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
    void WriteInt16(int16_t value) { PutLittleEndian(static_cast<uint16_t>(value)); }
    void WriteUInt16(uint16_t value) { PutLittleEndian(value); }
    void WriteInt32(int32_t value) { PutLittleEndian(static_cast<uint32_t>(value)); }
    void WriteUInt32(uint32_t value) { PutLittleEndian(value); }
    void WriteInt64(int64_t value) { PutLittleEndian(static_cast<uint64_t>(value)); }
    void WriteUInt64(uint64_t value) { PutLittleEndian(value); }
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteDecimal(const engine::Decimal& value);
    // The character in UTF-8 (1 to 3 bytes; a lone surrogate as U+FFFD).
    void WriteChar(char16_t value);
    // 7-bit encoded byte count, then the UTF-8 bytes.
    void WriteString(std::string_view text);
    void Write7BitEncodedInt(uint32_t value);

    // --- typed values ---------------------------------------------------------------------------

    // One value's body through the handler of T (no header); the enciphered form (int32 n, then
    // n cipher bytes) when the settings ask for encryption. Without a handler, logs the type.
    template <class T>
    void Write(const T& value);
    void Write(const char* text) { Write(std::string(text)); }
    // A one-dimensional array's body: int32 length, then each element through T's handler.
    template <class T>
    void Write(const engine::Array<T>& array);
    template <class T>
    void WriteArray(const std::vector<T>& items) {
        WriteElements<T>(items);
    }

    // One complete single-value entry under `tag`, added to the written tags. Without a handler
    // the error names the type and nothing is written.
    template <class T>
    void Write(const T& value, std::string_view tag);
    void Write(const char* text, std::string_view tag) { Write(std::string(text), tag); }
    // One complete array entry: kind Array, the element hash, int32 length and the elements.
    template <class T>
    void Write(const engine::Array<T>& array, std::string_view tag);
    // A two- or three-dimensional array entry: int32 rank, one int32 upper bound per dimension,
    // then the elements with the last index varying fastest.
    template <class T, int Rank>
    void Write(const engine::MultiArray<T, Rank>& array, std::string_view tag);

    // Collection entries: byte 0, int32 count, then the elements (a stack from the bottom up, a
    // queue from the front). A dictionary: two 0 bytes, int32 count, then key and value of each
    // pair; its header names the value type first and the key type second. Each has a form with
    // the handler(s) given instead of looked up.
    template <class T>
    void WriteList(const std::vector<T>& items, std::string_view tag);
    template <class T>
    void WriteList(const std::vector<T>& items, std::string_view tag, const SaveTypeHandler& handler);
    template <class T>
    void WriteHashSet(const engine::HashSet<T>& items, std::string_view tag);
    template <class T>
    void WriteHashSet(const engine::HashSet<T>& items, std::string_view tag, const SaveTypeHandler& handler);
    template <class T>
    void WriteQueue(const std::deque<T>& items, std::string_view tag);
    template <class T>
    void WriteQueue(const std::deque<T>& items, std::string_view tag, const SaveTypeHandler& handler);
    template <class T>
    void WriteStack(const engine::Stack<T>& items, std::string_view tag);
    template <class T>
    void WriteStack(const engine::Stack<T>& items, std::string_view tag, const SaveTypeHandler& handler);
    template <class K, class V>
    void WriteDictionary(const engine::Dictionary<K, V>& items, std::string_view tag);
    template <class K, class V>
    void WriteDictionary(const engine::Dictionary<K, V>& items, std::string_view tag, const SaveTypeHandler& keyHandler,
                         const SaveTypeHandler& valueHandler);

    // Typed bodies without an entry, for collections nested inside a record's value: byte 0,
    // count and the elements in range order; two 0 bytes, count and the pairs.
    template <class T, class Range>
    void WriteSequenceBody(const Range& items, const SaveTypeHandler& handler);
    template <class K, class V>
    void WriteDictionaryBody(const engine::Dictionary<K, V>& items, const SaveTypeHandler& keyHandler,
                             const SaveTypeHandler& valueHandler);

    // Length-prefixed bodies (defined in SaveLengthPrefixed.h): int32 m, then the body as the
    // untagged write of the kind gives it (enciphered when the settings ask), m counting from its
    // own first byte to the end of the body. SaveReader's *WithLength reads skip such a body when
    // it cannot be read.
    template <class T>
    void WriteWithLength(const T& value);
    template <class T>
    void WriteArrayWithLength(const engine::Array<T>& array);
    template <class T>
    void WriteArray2DWithLength(const engine::Array2<T>& array);
    template <class T>
    void WriteArray3DWithLength(const engine::Array3<T>& array);
    template <class K, class V>
    void WriteDictionaryWithLength(const engine::Dictionary<K, V>& items);
    template <class T>
    void WriteListWithLength(const std::vector<T>& items);
    template <class T>
    void WriteHashSetWithLength(const engine::HashSet<T>& items);
    template <class T>
    void WriteQueueWithLength(const std::deque<T>& items);
    template <class T>
    void WriteStackWithLength(const engine::Stack<T>& items);

    // One value's body through the given handler (enciphered when the settings ask for it).
    // Without a handler, a non-null value is logged by its type and nothing is written.
    void WriteValue(const Value& value, const SaveTypeHandler* handler);
    // By-handler bodies (no header; enciphered when the settings ask for it). Arrays of every rank
    // as rank, upper bounds and elements; lists, hash sets, queues and stacks as byte 0, count and
    // elements in stored order (a stack bottom up); dictionaries as two 0 bytes, count, pairs.
    void WriteArray(const Value& array, const SaveTypeHandler* elementHandler);
    void WriteCollection(const Value& collection, const SaveTypeHandler* elementHandler);
    void WriteDictionary(const Value& dictionary, const SaveTypeHandler* keyHandler, const SaveTypeHandler* valueHandler);

    // A length block: BeginBlock writes an int32 placeholder and returns its position; EndBlock
    // stores there the block's length including those 4 bytes.
    int64_t BeginBlock();
    void EndBlock(int64_t position);

private:
    friend class SaveReader;

    // Bytes into the stream: straight into memory without a virtual call when it is memory.
    void Put(const uint8_t* data, std::size_t count) {
        if (memory_) {
            memory_->Put(data, count);
        } else {
            PutToStream(data, count);
        }
    }
    void PutToStream(const uint8_t* data, std::size_t count);
    template <class U>
    void PutLittleEndian(U value) {
        uint8_t buffer[sizeof(U)];
        for (std::size_t i = 0; i < sizeof(U); ++i) buffer[i] = static_cast<uint8_t>(value >> (8 * i));
        Put(buffer, sizeof(U));
    }
    void CheckCipherPassword() const;
    void LogUnsupported(const std::string& typeName) const;

    // Runs `body` on this writer, or on a memory writer whose bytes are then enciphered.
    template <class F>
    void WriteBody(F&& body);
    // Header, body, terminator, length; on a failure the partial entry is cut off again.
    template <class F>
    void WriteEntry(std::string_view tag, SaveCollectionKind kind, const SaveTypeHandler& handler,
                    const SaveTypeHandler* secondHandler, F&& body);
    template <class T, class Range>
    void WriteElements(const Range& items);
    template <class T, class Range>
    void WriteSequenceEntry(std::string_view tag, SaveCollectionKind kind, const SaveTypeHandler& handler,
                            const Range& items);
    template <class T>
    bool FindHandler(SaveTypeTable::Handler& handler) const;
    // BeginBlock, body, EndBlock.
    template <class F>
    void WriteWithLengthBlock(F&& body);

    SaveSettings settings_;
    std::unique_ptr<SaveStorage> storage_;
    MemorySaveStream* memory_ = nullptr;  // the storage's stream when it is memory
    std::vector<std::string> writtenTags_;
    std::optional<int64_t> lengthPosition_;
    std::optional<int64_t> damageOffset_;
    bool disposed_ = false;
};

namespace save_detail {

// Element types whose values can be stored as one block of their bytes in memory.
template <class T>
constexpr bool kPlainCandidate = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// Writes values of T through one handler: the handler's typed form is found once for a whole run
// of values, and a run of plain numbers goes out as one block of bytes.
template <class T>
class ElementWriter {
public:
    explicit ElementWriter(const SaveTypeHandler& handler) : handler_(handler) {
        if constexpr (std::is_enum_v<T>) {
            static_assert(std::is_same_v<std::underlying_type_t<T>, int32_t>,
                          "only enums over a 32-bit signed integer can be saved");
            enums_ = dynamic_cast<const EnumSaveHandler*>(&handler);
        } else {
            typed_ = dynamic_cast<const TypedSaveHandler<T>*>(&handler);
            if constexpr (kPlainCandidate<T>) plain_ = typed_ && handler.PlainSize() == sizeof(T);
        }
    }

    void operator()(const T& value, SaveWriter& writer) const {
        if constexpr (kPlainCandidate<T>) {
            if (plain_) {
                writer.WriteRaw(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&value), sizeof(T)));
                return;
            }
        }
        if constexpr (std::is_enum_v<T>) {
            if (enums_) {
                enums_->WriteInteger(static_cast<int32_t>(value), writer);
                return;
            }
        } else if (typed_) {
            typed_->WriteTyped(value, writer);
            return;
        }
        if constexpr (kSaveReflectable<T>) {
            handler_.Write(Value(value), writer);
        } else {
            throw std::logic_error("The save handler of " + handler_.typeName() +
                                   " has no typed write for this C++ type");
        }
    }

    // Every value of the range in order.
    template <class Range>
    void WriteRun(const Range& items, SaveWriter& writer) const {
        if constexpr (kPlainCandidate<T> && std::contiguous_iterator<decltype(std::begin(items))>) {
            if (plain_) {
                const std::size_t count = static_cast<std::size_t>(std::distance(std::begin(items), std::end(items)));
                if (count > 0) {
                    writer.WriteRaw(std::span<const uint8_t>(
                        reinterpret_cast<const uint8_t*>(std::to_address(std::begin(items))), count * sizeof(T)));
                }
                return;
            }
        }
        for (const auto& item : items) (*this)(item, writer);
    }

private:
    const SaveTypeHandler& handler_;
    const TypedSaveHandler<T>* typed_ = nullptr;
    const EnumSaveHandler* enums_ = nullptr;
    bool plain_ = false;
};

// One value of T through the handler: its typed form when the handler has one, else by Value.
template <class T>
void WriteWith(const SaveTypeHandler& handler, const T& value, SaveWriter& writer) {
    const ElementWriter<T> write(handler);
    write(value, writer);
}

}  // namespace save_detail

template <class F>
void SaveWriter::WriteBody(F&& body) {
    if (!settings_.encrypt) {
        body(*this);
        return;
    }
    CheckCipherPassword();
    std::unique_ptr<SaveWriter> memory = CreateMemoryWriter();
    body(*memory);
    const std::vector<uint8_t> cipherBytes = EncipherBytes(*memory, settings_.password);
    WriteInt32(static_cast<int32_t>(cipherBytes.size()));
    WriteRaw(cipherBytes);
}

template <class F>
void SaveWriter::WriteEntry(std::string_view tag, SaveCollectionKind kind, const SaveTypeHandler& handler,
                            const SaveTypeHandler* secondHandler, F&& body) {
    const int64_t start = storage_->Position();
    try {
        WriteEntryHeader(tag, kind, &handler, secondHandler);
        WriteBody(body);
        WriteOpenBrace();
        CloseEntry();
    } catch (...) {
        lengthPosition_.reset();
        storage_->SetLength(start);
        storage_->SetPosition(start);
        throw;
    }
    writtenTags_.emplace_back(tag);
}

template <class T, class Range>
void SaveWriter::WriteElements(const Range& items) {
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return;
    }
    WriteBody([&](SaveWriter& writer) {
        writer.WriteInt32(static_cast<int32_t>(items.size()));
        save_detail::ElementWriter<T>(*handler).WriteRun(items, writer);
    });
}

template <class T>
void SaveWriter::Write(const T& value) {
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return;
    }
    WriteBody([&](SaveWriter& writer) { save_detail::WriteWith<T>(*handler, value, writer); });
}

template <class T>
void SaveWriter::Write(const engine::Array<T>& array) {
    WriteElements<T>(array);
}

template <class T>
void SaveWriter::Write(const T& value, std::string_view tag) {
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return;
    }
    WriteEntry(tag, SaveCollectionKind::Single, *handler, nullptr,
               [&](SaveWriter& writer) { save_detail::WriteWith<T>(*handler, value, writer); });
}

template <class T>
void SaveWriter::Write(const engine::Array<T>& array, std::string_view tag) {
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return;
    }
    WriteEntry(tag, SaveCollectionKind::Array, *handler, nullptr, [&](SaveWriter& writer) {
        writer.WriteInt32(static_cast<int32_t>(array.Length()));
        save_detail::ElementWriter<T>(*handler).WriteRun(array, writer);
    });
}

template <class T>
bool SaveWriter::FindHandler(SaveTypeTable::Handler& handler) const {
    handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) LogUnsupported(SaveTypeTable::NameOf<T>());
    return static_cast<bool>(handler);
}

template <class T, int Rank>
void SaveWriter::Write(const engine::MultiArray<T, Rank>& array, std::string_view tag) {
    SaveTypeTable::Handler handler;
    if (!FindHandler<T>(handler)) return;
    WriteEntry(tag, SaveCollectionKind::Array, *handler, nullptr, [&](SaveWriter& writer) {
        writer.WriteInt32(Rank);
        for (int d = 0; d < Rank; ++d) writer.WriteInt32(static_cast<int32_t>(array.GetLength(d)) - 1);
        save_detail::ElementWriter<T>(*handler).WriteRun(array, writer);
    });
}

template <class T, class Range>
void SaveWriter::WriteSequenceEntry(std::string_view tag, SaveCollectionKind kind, const SaveTypeHandler& handler,
                                    const Range& items) {
    WriteEntry(tag, kind, handler, nullptr, [&](SaveWriter& writer) { writer.WriteSequenceBody<T>(items, handler); });
}

template <class T, class Range>
void SaveWriter::WriteSequenceBody(const Range& items, const SaveTypeHandler& handler) {
    WriteByte(0);
    WriteInt32(static_cast<int32_t>(std::size(items)));
    save_detail::ElementWriter<T>(handler).WriteRun(items, *this);
}

template <class T>
void SaveWriter::WriteList(const std::vector<T>& items, std::string_view tag, const SaveTypeHandler& handler) {
    WriteSequenceEntry<T>(tag, SaveCollectionKind::List, handler, items);
}
template <class T>
void SaveWriter::WriteList(const std::vector<T>& items, std::string_view tag) {
    SaveTypeTable::Handler handler;
    if (FindHandler<T>(handler)) WriteList<T>(items, tag, *handler);
}

template <class T>
void SaveWriter::WriteHashSet(const engine::HashSet<T>& items, std::string_view tag, const SaveTypeHandler& handler) {
    std::vector<T> ordered(items.begin(), items.end());
    WriteSequenceEntry<T>(tag, SaveCollectionKind::HashSet, handler, ordered);
}
template <class T>
void SaveWriter::WriteHashSet(const engine::HashSet<T>& items, std::string_view tag) {
    SaveTypeTable::Handler handler;
    if (FindHandler<T>(handler)) WriteHashSet<T>(items, tag, *handler);
}

template <class T>
void SaveWriter::WriteQueue(const std::deque<T>& items, std::string_view tag, const SaveTypeHandler& handler) {
    WriteSequenceEntry<T>(tag, SaveCollectionKind::Queue, handler, items);
}
template <class T>
void SaveWriter::WriteQueue(const std::deque<T>& items, std::string_view tag) {
    SaveTypeTable::Handler handler;
    if (FindHandler<T>(handler)) WriteQueue<T>(items, tag, *handler);
}

template <class T>
void SaveWriter::WriteStack(const engine::Stack<T>& items, std::string_view tag, const SaveTypeHandler& handler) {
    std::vector<T> bottomUp;
    bottomUp.reserve(items.Count());
    for (std::size_t i = 0; i < items.Count(); ++i) bottomUp.push_back(items.FromBottom(i));
    WriteSequenceEntry<T>(tag, SaveCollectionKind::Stack, handler, bottomUp);
}
template <class T>
void SaveWriter::WriteStack(const engine::Stack<T>& items, std::string_view tag) {
    SaveTypeTable::Handler handler;
    if (FindHandler<T>(handler)) WriteStack<T>(items, tag, *handler);
}

template <class K, class V>
void SaveWriter::WriteDictionary(const engine::Dictionary<K, V>& items, std::string_view tag,
                                 const SaveTypeHandler& keyHandler, const SaveTypeHandler& valueHandler) {
    WriteEntry(tag, SaveCollectionKind::Dictionary, valueHandler, &keyHandler, [&](SaveWriter& writer) {
        writer.WriteDictionaryBody<K, V>(items, keyHandler, valueHandler);
    });
}

template <class K, class V>
void SaveWriter::WriteDictionaryBody(const engine::Dictionary<K, V>& items, const SaveTypeHandler& keyHandler,
                                     const SaveTypeHandler& valueHandler) {
    WriteByte(0);
    WriteByte(0);
    WriteInt32(static_cast<int32_t>(items.Count()));
    const save_detail::ElementWriter<K> writeKey(keyHandler);
    const save_detail::ElementWriter<V> writeValue(valueHandler);
    for (const auto& [key, value] : items) {
        writeKey(key, *this);
        writeValue(value, *this);
    }
}
template <class K, class V>
void SaveWriter::WriteDictionary(const engine::Dictionary<K, V>& items, std::string_view tag) {
    SaveTypeTable::Handler keyHandler;
    SaveTypeTable::Handler valueHandler;
    if (FindHandler<K>(keyHandler) && FindHandler<V>(valueHandler)) {
        WriteDictionary<K, V>(items, tag, *keyHandler, *valueHandler);
    }
}

}  // namespace longhaul
