#pragma once
// Walks, finds and reads the tagged entries of a save stream, and copies raw entries into a
// writer. One reader per load operation; it never changes the stored data.
//
// The collection reads under a tag (ReadList, ReadHashSet, ReadQueue, ReadStack, ReadDictionary,
// ReadArray2D, ReadArray3D) and the nested bodies (ReadSequenceBody, ReadListBody,
// ReadDictionaryBody) are defined in SaveCollectionReaders.h: include it where they are called.
//
// Every read inside an entry is bounded by that entry: a count, length or value that does not
// fit in the bytes left raises SaveFormatException, so a damaged or hostile stream can neither
// make the reader allocate without bound nor read outside its data. Whether an entry's value is
// enciphered, and with which cipher, comes from that entry's own marker.
#include <cstdint>
#include <memory>
#include <algorithm>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "game/save/SaveFormatException.h"
#include "game/save/SaveSettings.h"
#include "game/save/SaveStorage.h"
#include "game/save/SaveTagIndex.h"
#include "game/save/SaveTypeHandler.h"
#include "game/save/SaveTypeTable.h"
#include "game/save/SaveTypes.h"
#include "game/save/SaveValueCache.h"
#include "platform/reflect/Collections.h"
#include "platform/reflect/Decimal.h"

namespace longhaul {

class SaveWriter;

class SaveReader {
public:
    // Opens the settings' target (a missing file throws SaveIOException).
    explicit SaveReader(const SaveSettings& settings);
    // Reads the given bytes.
    SaveReader(std::vector<uint8_t> bytes, const SaveSettings& settings);
    static std::unique_ptr<SaveReader> FromBytes(std::vector<uint8_t> bytes, const SaveSettings& settings) {
        return std::make_unique<SaveReader>(std::move(bytes), settings);
    }
    static std::unique_ptr<SaveReader> Create(const SaveSettings& settings);
    static std::unique_ptr<SaveReader> Create(std::string_view identifier);
    static std::unique_ptr<SaveReader> Create(std::string_view identifier, const SaveSettings& settings);
    ~SaveReader();
    SaveReader(const SaveReader&) = delete;
    SaveReader& operator=(const SaveReader&) = delete;

    SaveSettings& settings() { return settings_; }
    const SaveSettings& settings() const { return settings_; }
    SaveStorage& storage() { return *storage_; }
    const SaveTagEntry& currentEntry() const { return current_; }

    // --- walking the stream ---------------------------------------------------------------------

    int64_t GetLength() const { return storage_->Length(); }
    // Position 0, no current entry.
    void Reset();
    // Moves to the next entry and reads its marker, tag and length; false at the end of the data
    // or at a 0 byte. Any other byte than the entry marker raises SaveFormatException.
    bool NextTag();
    // Makes the first entry with that tag current, the stream at its type header.
    bool ScanToTag(std::string_view tag);
    bool TagExists(std::string_view tag);
    bool TagExistsDefault() { return TagExists(settings_.tag()); }
    TarnHeader ReadEntryHeader();
    // Finds the tag and reads and checks its header; the body follows. An absent tag raises
    // SaveTagNotFoundException; kind and hash mismatches are logged and reading goes on.
    TarnHeader OpenEntry(SaveCollectionKind kind, const SaveTypeHandler* valueHandler,
                         const SaveTypeHandler* keyHandler, std::string_view tag);
    TarnHeader CheckEntry(SaveCollectionKind kind, const SaveTypeHandler* valueHandler,
                          const SaveTypeHandler* keyHandler, std::string_view tag) {
        return OpenEntry(kind, valueHandler, keyHandler, tag);
    }
    TarnHeader OpenEntryDefault(SaveCollectionKind kind, const SaveTypeHandler* valueHandler,
                                const SaveTypeHandler* keyHandler = nullptr) {
        return OpenEntry(kind, valueHandler, keyHandler, settings_.tag());
    }

    // The current entry's value, its handlers found by the stored hashes; null when a hash has
    // no handler or the kind is unknown.
    //
    // Limitation: untyped reads (ReadObject, ReadAll, SaveApi::LoadObject and LoadAll) read every
    // array in the rank-and-bounds form. A one-dimensional array written by the typed writer
    // (Write(const engine::Array<T>&, tag)) stores a plain count instead, and the stored bytes
    // cannot tell the two apart, so such an entry is read with ReadArray<T> only. ReadObject of it
    // raises SaveUntypedArrayException naming the entry instead of giving another array; ReadAll
    // leaves such entries out and names them in one error line. Rare
    // bodies are whole arrays in both forms and cannot be caught: a count-form array of up to
    // three int32 values one of which is -1 reads as an empty array.
    Value ReadObject();
    // Reads the tag's value into an existing object through the handler of the stored hash. An
    // empty stream or an absent tag reads nothing.
    void ReadInto(std::string_view tag, Value& target);
    // Every entry's header / tag / value, in stream order (a repeated tag keeps its last one).
    engine::Dictionary<std::string, TarnHeader> GetHeaders();
    std::vector<std::string> GetTags();
    // Every entry's value; the arrays only a typed read can take (see ReadObject) are left out and
    // named by tag in one error line.
    SaveValueCache ReadAll();

    // int32 n, then n cipher bytes deciphered with the current entry's cipher.
    std::vector<uint8_t> ReadEncryptedBlock();
    // A reader over ReadEncryptedBlock's bytes (memory, cipher off).
    std::unique_ptr<SaveReader> OpenDecryptedReader();
    std::unique_ptr<SaveReader> OpenEncryptedEntry() { return OpenDecryptedReader(); }

    // Raw copies into a writer.
    void CopyCurrentEntry(SaveWriter& writer);
    // Copies every entry whose tag is not listed; true when a listed tag was met.
    bool CopyEntriesExcept(const std::vector<std::string>& tags, SaveWriter& writer);
    bool CopyAllExcept(std::string_view tag, SaveWriter& writer);
    // The whole stream with one entry's tag changed; false (nothing written) when absent.
    bool CopyRenamed(std::string_view oldTag, std::string_view newTag, SaveWriter& writer);

    void Dispose();

    // --- primitives (little-endian, bounded by the current entry) -------------------------------

    uint8_t ReadByte();
    int8_t ReadSByte() { return static_cast<int8_t>(ReadByte()); }
    bool ReadBool() { return ReadByte() != 0; }
    int16_t ReadInt16() { return static_cast<int16_t>(ReadLittleEndian(2)); }
    uint16_t ReadUInt16() { return static_cast<uint16_t>(ReadLittleEndian(2)); }
    int32_t ReadInt32() { return static_cast<int32_t>(ReadLittleEndian(4)); }
    uint32_t ReadUInt32() { return static_cast<uint32_t>(ReadLittleEndian(4)); }
    int64_t ReadInt64() { return static_cast<int64_t>(ReadLittleEndian(8)); }
    uint64_t ReadUInt64() { return ReadLittleEndian(8); }
    float ReadFloat();
    double ReadDouble();
    engine::Decimal ReadDecimal();
    char16_t ReadChar();
    std::string ReadString();
    std::vector<uint8_t> ReadBytes(std::size_t count);
    // Exactly `count` bytes into `out` (a run of plain values read at once).
    void ReadRaw(void* out, std::size_t count);
    void Skip(std::size_t count);
    // Bytes between the position and the end of the current entry (or of the data).
    int64_t BytesLeft() const;
    // An int32 count of elements of at least `minimumSize` bytes each, checked against the bytes
    // left.
    int32_t ReadCount(std::size_t minimumSize);

    // --- typed values ---------------------------------------------------------------------------

    // One value's body through T's handler (deciphered first inside an enciphered entry).
    // Without a handler, logs the type and returns T's default.
    template <class T>
    T Read();
    // int32 count, then the elements.
    template <class T>
    engine::Array<T> ReadArray();
    // The handler's self-assigning read into an existing object.
    template <class T>
    void ReadInto(T& target);

    // The single value stored under `tag`.
    template <class T>
    T Read(std::string_view tag);
    // The one-dimensional array stored under `tag`.
    template <class T>
    engine::Array<T> ReadArray(std::string_view tag);
    // Fills an existing object with the single value stored under `tag`.
    template <class T>
    void ReadInto(std::string_view tag, T& target);
    // Reads the stored array into the first elements of an existing array, which must be long
    // enough (SaveFormatException otherwise); later elements keep their values.
    template <class T>
    void ReadInto(std::string_view tag, engine::Array<T>& target);
    // Reads the stored list into the first elements of an existing list, as for arrays.
    template <class T>
    void ReadInto(std::string_view tag, std::vector<T>& target);
    // Two- and three-dimensional arrays (a different stored rank is logged).
    template <class T>
    engine::Array2<T> ReadArray2D(std::string_view tag);
    template <class T>
    engine::Array3<T> ReadArray3D(std::string_view tag);
    // Collections; an empty stored collection reads as an empty one. A stack is rebuilt by
    // pushing the stored elements in order, so the stored top is on top again.
    template <class T>
    std::vector<T> ReadList(std::string_view tag);
    template <class T>
    engine::HashSet<T> ReadHashSet(std::string_view tag);
    template <class T>
    std::deque<T> ReadQueue(std::string_view tag);
    template <class T>
    engine::Stack<T> ReadStack(std::string_view tag);
    template <class K, class V>
    engine::Dictionary<K, V> ReadDictionary(std::string_view tag);

    // Typed bodies without an entry, for collections nested inside a record's value (the forms
    // the tagged reads above take from an entry's body). ReadSequenceBody calls add(element) for
    // each stored element; a key stored twice is a SaveFormatException.
    template <class T, class Add>
    void ReadSequenceBody(const SaveTypeHandler& handler, Add&& add);
    template <class T>
    std::vector<T> ReadListBody(const SaveTypeHandler& handler);
    template <class K, class V>
    engine::Dictionary<K, V> ReadDictionaryBody(const SaveTypeHandler& keyHandler, const SaveTypeHandler& valueHandler);

    // Length-guarded reads of the bodies SaveWriter's *WithLength forms write (defined in
    // SaveLengthPrefixed.h). A body that fails to read is skipped: the stream moves to its end
    // and the result is the default (an empty collection; the target as far as it was filled). A
    // length that does not fit the bytes left raises SaveFormatException.
    template <class T>
    T ReadWithLength();
    template <class T>
    void ReadIntoWithLength(T& target);
    template <class T>
    engine::Array<T> ReadArrayWithLength();
    template <class T>
    void ReadArrayIntoWithLength(engine::Array<T>& target);
    template <class T>
    engine::Array2<T> ReadArray2DWithLength();
    template <class T>
    engine::Array3<T> ReadArray3DWithLength();
    template <class K, class V>
    engine::Dictionary<K, V> ReadDictionaryWithLength();
    template <class T>
    std::vector<T> ReadListWithLength();
    template <class T>
    engine::HashSet<T> ReadHashSetWithLength();
    template <class T>
    std::deque<T> ReadQueueWithLength();
    template <class T>
    engine::Stack<T> ReadStackWithLength();

    // One body through the handler (deciphered first inside an enciphered entry); without a
    // handler, logs and returns null.
    Value ReadValue(const SaveTypeHandler* handler);
    // By-handler collections (rank, upper bounds, elements for arrays of rank 1 to 3; byte 0,
    // count, elements for lists, hash sets, queues and stacks; two 0 bytes, count, pairs for
    // dictionaries). Null, with an error logged, when the element type cannot be built.
    Value ReadArray(const SaveTypeHandler* elementHandler);
    Value ReadCollection(engine::TypeKind kind, const SaveTypeHandler* elementHandler);
    Value ReadDictionary(const SaveTypeHandler* keyHandler, const SaveTypeHandler* valueHandler);

private:
    uint64_t ReadLittleEndian(int bytes);
    void Need(std::size_t count) const;
    // Remembers the storage's stream when it is memory, for the per-value fast path.
    void BindStream();
    // Makes the cached entry of the tag current when the bytes at its position still hold it;
    // a cache that does not match the stored data is dropped.
    bool SeekCached(std::string_view tag);
    [[noreturn]] void Fail(const std::string& what) const;
    void LogUnsupported(const std::string& typeName) const;
    // The element count of an array with these lengths, checked against the bytes left.
    uint64_t CheckArrayTotal(std::span<const std::size_t> lengths, std::size_t minimumSize) const;
    void LogRankMismatch(std::string_view tag, int32_t storedRank, int requestedRank) const;
    void EnterEntry();
    // ReadArray over the current entry's whole body; SaveFormatException naming the entry when the
    // body is not one array in the rank-and-bounds form.
    Value ReadWholeArray(const SaveTypeHandler* elementHandler);
    void SetEntryCipher(const TarnHeader& header);
    // Copies [from, to) of the stream into the writer.
    void CopyRange(int64_t from, int64_t to, SaveWriter& writer);

    template <class F>
    auto ReadBody(F&& body);
    // Runs `read` over one length-prefixed body; on any failure moves to the body's end and
    // returns `fallback`.
    template <class R, class F>
    R ReadGuarded(F&& read, R fallback);
    // A sequence body (byte 0, count, elements) at the position, add(element) per element.
    template <class T, class Add>
    void ReadUntaggedSequence(Add&& add);
    // A length-prefixed sequence body into a new collection C, put(collection, element) per element.
    template <class C, class T, class Put>
    C ReadSequenceWithLength(Put put);
    // A length-prefixed array body of the given rank.
    template <class T, int Rank>
    engine::MultiArray<T, Rank> ReadMultiArrayWithLength();
    template <class T, int Rank>
    engine::MultiArray<T, Rank> ReadMultiArrayBody(const SaveTypeHandler& handler, std::string_view tag);
    template <class T>
    engine::Array<T> ReadElements();
    template <class T, int Rank>
    engine::MultiArray<T, Rank> ReadMultiArray(std::string_view tag);
    // Opens the tag's entry of `kind` over T's elements, skips the reserved byte and calls
    // add(element) for each stored one. Without a handler, logs and reads nothing.
    template <class T, class Add>
    void ReadSequence(std::string_view tag, SaveCollectionKind kind, Add&& add);
    // A list body (reserved byte, count, elements) appended to `items`, plain numbers in one block.
    template <class T>
    void ReadListRun(const SaveTypeHandler& handler, std::vector<T>& items);

    SaveSettings settings_;
    std::unique_ptr<SaveStorage> storage_;
    std::shared_ptr<SaveFileTags> cache_;
    MemorySaveStream* memory_ = nullptr;  // the storage's stream when it is memory
    SaveTagEntry current_;
    int64_t limit_ = 0;
    std::optional<int> entryCipher_;  // the cipher type of the current entry's value, when enciphered
    bool disposed_ = false;
};

namespace save_detail {

// Element types whose values can be read as one block of their bytes in memory.
template <class T>
constexpr bool kPlainReadCandidate = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// Reads values of T through one handler: the handler's typed form is found once for a whole run
// of values, and a run of plain numbers comes in as one block of bytes.
template <class T>
class ElementReader {
public:
    explicit ElementReader(const SaveTypeHandler& handler) : handler_(handler) {
        if constexpr (std::is_enum_v<T>) {
            enums_ = dynamic_cast<const EnumSaveHandler*>(&handler);
        } else {
            typed_ = dynamic_cast<const TypedSaveHandler<T>*>(&handler);
            if constexpr (kPlainReadCandidate<T>) plain_ = typed_ && handler.PlainSize() == sizeof(T);
        }
    }

    bool plain() const { return plain_; }

    T operator()(SaveReader& reader) const {
        if constexpr (kPlainReadCandidate<T>) {
            if (plain_) {
                T value;
                reader.ReadRaw(&value, sizeof(T));
                return value;
            }
        }
        if constexpr (std::is_enum_v<T>) {
            if (enums_) return static_cast<T>(enums_->ReadInteger(reader));
        } else if (typed_) {
            return typed_->ReadTyped(reader);
        }
        if constexpr (kSaveReflectable<T>) {
            return handler_.Read(reader).template As<T>();
        } else {
            throw std::logic_error("The save handler of " + handler_.typeName() + " has no typed read for this C++ type");
        }
    }

    // `count` values into out[0], out[1], ...
    void ReadRun(SaveReader& reader, T* out, std::size_t count) const {
        if constexpr (kPlainReadCandidate<T>) {
            if (plain_) {
                reader.ReadRaw(out, count * sizeof(T));
                return;
            }
        }
        for (std::size_t i = 0; i < count; ++i) out[i] = (*this)(reader);
    }

    // The handler's self-assigning read into an existing value.
    void ReadInto(SaveReader& reader, T& target) const {
        if constexpr (!std::is_enum_v<T>) {
            if (typed_) {
                typed_->ReadIntoTyped(reader, target);
                return;
            }
        }
        if constexpr (kSaveReflectable<T>) {
            Value value(target);
            handler_.ReadInto(reader, value);
            target = value.template Get<T>();
        } else {
            throw std::logic_error("The save handler of " + handler_.typeName() + " has no typed read for this C++ type");
        }
    }

    // One element of an existing array or list: a reference keeps its object and has it filled in
    // place; a value is replaced by the value read.
    void ReadElementInto(SaveReader& reader, T& target) const {
        if constexpr (std::is_same_v<T, Ref<typename SaveDescribed<T>::type>> ||
                      std::is_same_v<T, std::shared_ptr<typename SaveDescribed<T>::type>>) {
            if (target) {
                ReadInto(reader, target);
                return;
            }
        }
        target = (*this)(reader);
    }

private:
    const SaveTypeHandler& handler_;
    const TypedSaveHandler<T>* typed_ = nullptr;
    const EnumSaveHandler* enums_ = nullptr;
    bool plain_ = false;
};

template <class T>
T ReadWith(const SaveTypeHandler& handler, SaveReader& reader) {
    return ElementReader<T>(handler)(reader);
}

template <class T>
void ReadIntoWith(const SaveTypeHandler& handler, SaveReader& reader, T& target) {
    const ElementReader<T> read(handler);
    read.ReadInto(reader, target);
}

}  // namespace save_detail

template <class F>
auto SaveReader::ReadBody(F&& body) {
    if (!entryCipher_) return body(*this);
    std::unique_ptr<SaveReader> plain = OpenDecryptedReader();
    return body(*plain);
}

template <class T>
T SaveReader::Read() {
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return T{};
    }
    return ReadBody([&](SaveReader& reader) { return save_detail::ReadWith<T>(*handler, reader); });
}

template <class T>
engine::Array<T> SaveReader::ReadElements() {
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return {};
    }
    return ReadBody([&](SaveReader& reader) {
        const int32_t count = reader.ReadCount(handler->MinimumBodySize());
        engine::Array<T> items(static_cast<std::size_t>(count));
        const save_detail::ElementReader<T> read(*handler);
        if constexpr (std::is_same_v<T, bool>) {
            for (int32_t i = 0; i < count; ++i) items[i] = read(reader);
        } else {
            read.ReadRun(reader, items.data(), items.Length());
        }
        return items;
    });
}

template <class T>
engine::Array<T> SaveReader::ReadArray() {
    return ReadElements<T>();
}

template <class T>
void SaveReader::ReadInto(T& target) {
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return;
    }
    ReadBody([&](SaveReader& reader) { save_detail::ReadIntoWith<T>(*handler, reader, target); });
}

template <class T>
T SaveReader::Read(std::string_view tag) {
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return T{};
    }
    OpenEntry(SaveCollectionKind::Single, handler.get(), nullptr, tag);
    return ReadBody([&](SaveReader& reader) { return save_detail::ReadWith<T>(*handler, reader); });
}

template <class T>
engine::Array<T> SaveReader::ReadArray(std::string_view tag) {
    if (!SaveTypeTable::GetHandlerFor<T>()) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return {};
    }
    OpenEntry(SaveCollectionKind::Array, SaveTypeTable::GetHandlerFor<T>().get(), nullptr, tag);
    return ReadElements<T>();
}

template <class T>
void SaveReader::ReadInto(std::string_view tag, T& target) {
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return;
    }
    OpenEntry(SaveCollectionKind::Single, handler.get(), nullptr, tag);
    ReadBody([&](SaveReader& reader) { save_detail::ReadIntoWith<T>(*handler, reader, target); });
}

template <class T>
void SaveReader::ReadInto(std::string_view tag, engine::Array<T>& target) {
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return;
    }
    OpenEntry(SaveCollectionKind::Array, handler.get(), nullptr, tag);
    ReadBody([&](SaveReader& reader) {
        const int32_t count = reader.ReadCount(handler->MinimumBodySize());
        if (static_cast<std::size_t>(count) > target.Length()) {
            reader.Fail("The stored array of " + std::to_string(count) + " elements does not fit an array of " +
                        std::to_string(target.Length()));
        }
        const save_detail::ElementReader<T> read(*handler);
        for (int32_t i = 0; i < count; ++i) read.ReadElementInto(reader, target[i]);
    });
}

template <class T>
void SaveReader::ReadInto(std::string_view tag, std::vector<T>& target) {
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<T>();
    if (!handler) {
        LogUnsupported(SaveTypeTable::NameOf<T>());
        return;
    }
    OpenEntry(SaveCollectionKind::List, handler.get(), nullptr, tag);
    ReadBody([&](SaveReader& reader) {
        reader.Skip(1);
        const int32_t count = reader.ReadCount(handler->MinimumBodySize());
        if (static_cast<std::size_t>(count) > target.size()) {
            reader.Fail("The stored list of " + std::to_string(count) + " elements does not fit a list of " +
                        std::to_string(target.size()));
        }
        const save_detail::ElementReader<T> read(*handler);
        for (int32_t i = 0; i < count; ++i) read.ReadElementInto(reader, target[i]);
    });
}

}  // namespace longhaul
