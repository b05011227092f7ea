/*
 * Splits a stream of marker, tag, length and body into tagged entries and hands out their values,
 * headers or raw bytes. A lookup goes through the tag index when there is one and otherwise walks
 * from the first entry; a hit leaves current_ describing the entry, limit_ at its end and the
 * stream at its type header. The header has to be read next, since it decides which handler and
 * cipher the body needs. The body is then read by this reader or by a second one over the
 * deciphered bytes. Primitive reads check limit_ first, while raw copies go straight to the
 * stream.
 */
#include "game/save/SaveReader.h"

#include <algorithm>
#include <bit>

#include "game/Platform.h"
#include "game/save/SaveCipher.h"
#include "game/save/SaveTypeRegistry.h"
#include "game/save/SaveWriter.h"

namespace longhaul {
namespace {

std::string KindName(SaveCollectionKind kind) {
    switch (kind) {
        case SaveCollectionKind::Array:
            return "an array";
        case SaveCollectionKind::Dictionary:
            return "a dictionary";
        case SaveCollectionKind::List:
            return "a list";
        case SaveCollectionKind::HashSet:
            return "a hash set";
        case SaveCollectionKind::Queue:
            return "a queue";
        case SaveCollectionKind::Stack:
            return "a stack";
        case SaveCollectionKind::Single:
            return "a single value";
    }
    // Reachable, because ReadEntryHeader casts bytes to the enum without checking that they have a
    // name.
    return "collection kind " + std::to_string(static_cast<int>(kind));
}

SaveSettings PlainMemorySettings() {
    SaveSettings settings(SaveLocation::Memory);
    settings.encrypt = false;
    return settings;
}

// A key byte without a handler: a built-in row left unfilled in this build is named as such.
std::string UnknownKeyText(uint8_t key) {
    const std::string unavailable = SaveTypeRegistry::UnavailableTypeName(key);
    if (!unavailable.empty()) return "key byte " + std::to_string(key) + ": type not available in this build: " + unavailable;
    return "key byte " + std::to_string(key) + " names no save type";
}

}  // namespace

SaveReader::SaveReader(const SaveSettings& settings)
    : settings_(settings), cache_(SaveTagIndex::Find(settings_.identifier.fullPath)) {
    // With a tag cache a load seeks to its entry: the file is read whole only for a walk.
    storage_ = cache_ ? SaveStorage::OpenForSeeking(settings_) : SaveStorage::OpenStream(settings_, false);
    // Both constructors bind after storage_ is set and before Reset, which already needs the
    // storage for its length.
    BindStream();
    Reset();
}

// cache_ stays null here, so lookups in a reader over bytes walk the entries.
SaveReader::SaveReader(std::vector<uint8_t> bytes, const SaveSettings& settings)
    : settings_(settings), storage_(SaveStorage::OpenBytes(std::move(bytes), settings_)) {
    BindStream();
    Reset();
}

// The cast gives null for a stream that is not in memory, and the primitives then read through the
// storage's stream.
void SaveReader::BindStream() { memory_ = dynamic_cast<MemorySaveStream*>(&storage_->stream()); }

std::unique_ptr<SaveReader> SaveReader::Create(const SaveSettings& settings) {
    return std::make_unique<SaveReader>(settings);
}

std::unique_ptr<SaveReader> SaveReader::Create(std::string_view identifier) {
    return Create(SaveSettings::FromIdentifier(identifier));
}

std::unique_ptr<SaveReader> SaveReader::Create(std::string_view identifier, const SaveSettings& settings) {
    return Create(SaveSettings::CopyWithIdentifier(settings, identifier));
}

// An exception leaving a destructor would end the program, so a failed close is logged instead.
SaveReader::~SaveReader() {
    try {
        Dispose();
    } catch (const std::exception& error) {
        Debug::LogError(std::string("Closing a save reader failed: ") + error.what());
    }
}

void SaveReader::Dispose() {
    if (disposed_) return;
    // Set before Close, so that if Close throws out of an explicit Dispose, the destructor does
    // not try it a second time.
    disposed_ = true;
    storage_->Close();
}

void SaveReader::Fail(const std::string& what) const {
    throw SaveFormatException("Malformed save data in '" + settings_.identifier.relativePath + "': " + what);
}

void SaveReader::LogUnsupported(const std::string& typeName) const {
    Debug::LogError("Cannot load a value of type " + typeName + ": no save handler supports it");
}

// --- walking ------------------------------------------------------------------------------------

void SaveReader::Reset() {
    storage_->SetPosition(0);
    // NextTag starts from current_.nextEntry and not from the stream position, so clearing the
    // entry is what restarts the walk.
    current_ = SaveTagEntry{};
    limit_ = storage_->Length();
    entryCipher_.reset();
}

void SaveReader::EnterEntry() {
    // An entry may claim more than the stream holds: with nextEntry 500 in 300 bytes the limit
    // becomes 300, and reads beyond that fail in Need.
    limit_ = std::min(current_.nextEntry, storage_->Length());
    // The previous entry's cipher must not carry over; SetEntryCipher sets it again once this
    // entry's header has been read.
    entryCipher_.reset();
}

bool SaveReader::NextTag() {
    // The bound stream pointer is looked up again when MakeResident returns true, so that the walk
    // can use the memory path.
    if (!memory_ && storage_->MakeResident()) BindStream();
    const int64_t length = storage_->Length();
    if (current_.nextEntry >= length) return false;
    // Seeking by the recorded end means a caller may leave a body unread or half read, even after
    // an exception, and still go on to the next entry.
    storage_->SetPosition(current_.nextEntry);
    // The limit still stands at the end of the previous entry and would reject the next marker, so
    // it is widened to the whole stream first.
    limit_ = length;
    entryCipher_.reset();
    const int64_t start = current_.nextEntry;
    const uint8_t marker = ReadByte();
    // current_ keeps describing the last entry here, so another call stops at the same byte again.
    if (marker == SaveMarker::kEndOfData) return false;
    if (marker != SaveMarker::kEntry) {
        Fail("byte " + std::to_string(marker) + " at position " + std::to_string(start) + " where an entry starts");
    }
    SaveTagEntry entry;
    entry.tag = ReadString();
    const int32_t entryLength = ReadInt32();
    // A negative length would put nextEntry before dataStart and could send the walk backwards.
    if (entryLength < 0) Fail("entry '" + entry.tag + "' has a negative length");
    entry.entryStart = start;
    entry.dataStart = storage_->Position();
    // The length counts the bytes after the length field. For an entry at 0 with the tag "hp", the
    // marker takes 1 byte, the tag 3 and the length 4, so dataStart is 8; a length of 6 gives
    // nextEntry 14.
    entry.nextEntry = entry.dataStart + entryLength;
    entry.notFound = false;
    current_ = std::move(entry);
    EnterEntry();
    return true;
}

bool SaveReader::ScanToTag(std::string_view tag) {
    if (GetLength() == 0) return false;
    // A false result may mean an unlisted tag or an index that was just dropped, so it does not
    // prove absence and the walk decides.
    if (cache_ && SeekCached(tag)) return true;
    Reset();
    while (NextTag()) {
        if (current_.tag == tag) return true;
    }
    return false;
}

bool SaveReader::TagExists(std::string_view tag) {
    const bool found = ScanToTag(tag);
    // Leaves the reader at the start and not inside the found entry, so a following NextTag yields
    // the first entry.
    Reset();
    return found;
}

bool SaveReader::SeekCached(std::string_view tag) {
    const SaveTagEntry cached = cache_->Find(tag);
    if (cached.notFound) return false;
    const int64_t length = GetLength();
    // The recorded positions are checked against the current length before any seek. An empty
    // body, with dataStart equal to nextEntry, is allowed.
    bool holds = cache_->MayDescribe(length) && cached.entryStart >= 0 && cached.entryStart < cached.dataStart &&
                 cached.dataStart <= cached.nextEntry && cached.nextEntry <= length;
    if (holds) {
        // The entry's own marker, tag and length must still stand at the cached position.
        Reset();
        // Reset has just set the limit to the whole stream, which these reads need because they
        // start before the entry's body.
        storage_->SetPosition(cached.entryStart);
        try {
            // The short-circuit order follows the stored order: each field is read only if the one
            // before it matched.
            holds = ReadByte() == SaveMarker::kEntry && ReadString() == tag;
            holds = holds && ReadInt32() == cached.nextEntry - cached.dataStart &&
                    storage_->Position() == cached.dataStart;
        } catch (const SaveFormatException&) {
            holds = false;
        }
    }
    if (!holds) {
        Debug::LogWarning("The tag index of '" + settings_.identifier.relativePath +
                          "' no longer matches the stored data; it was dropped");
        // The shared index is removed only if it is still the one this reader holds; an index
        // registered since then stays.
        if (SaveTagIndex::Find(settings_.identifier.fullPath) == cache_) SaveTagIndex::Remove(settings_.identifier.fullPath);
        cache_.reset();
        return false;
    }
    current_ = cached;
    current_.tag = std::string(tag);
    storage_->SetPosition(current_.dataStart);
    EnterEntry();
    return true;
}

// Reads up to and including the type that ends the header, leaving the stream at the body. Each
// turn consumes at least one byte within limit_, so a header without a type ends in an exception
// and not in an endless loop.
TarnHeader SaveReader::ReadEntryHeader() {
    TarnHeader header;
    header.settings.encrypt = false;
    bool dictionary = false;
    for (;;) {
        const uint8_t b = ReadByte();
        if (b == SaveMarker::kXorCipher) {
            header.settings.encrypt = true;
            header.settings.encryptionType = 1;
        } else if (b == SaveMarker::kBlockCipher) {
            header.settings.encrypt = true;
            header.settings.encryptionType = 0;
        } else if (b == SaveMarker::kTerminator) {
            continue;
        } else if (b == SaveMarker::kType || b <= SaveMarker::kLastKeyByte) {
            int32_t hash;
            if (b == SaveMarker::kType) {
                hash = ReadInt32();
            } else {
                SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerByKey(b);
                if (!handler) Fail(UnknownKeyText(b));
                hash = handler->hash();
            }
            // Reached for a dictionary whose value type came as a key byte: the value type is
            // stored first, so the next type is the key's. For instance, dictionary byte, key
            // byte, then kType with a hash gives valueType from the key byte and keyType from the
            // hash.
            if (dictionary) {
                header.keyType = hash;
            } else {
                header.valueType = hash;
                header.keyType = 0;
            }
            return header;
        } else if (b == static_cast<uint8_t>(SaveCollectionKind::Dictionary)) {
            header.collectionType = SaveCollectionKind::Dictionary;
            dictionary = true;
            const uint8_t next = ReadByte();
            // In this form one marker serves both hashes, again with the value's before the key's.
            if (next == SaveMarker::kType) {
                header.valueType = ReadInt32();
                header.keyType = ReadInt32();
                return header;
            }
            if (next > SaveMarker::kLastKeyByte) Fail("byte " + std::to_string(next) + " where a dictionary type is read");
            SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerByKey(next);
            if (!handler) Fail(UnknownKeyText(next));
            // No return here: the loop goes on to read the key type.
            header.valueType = handler->hash();
        } else if (b == 81 || (b >= 83 && b <= 100)) {
            // Kinds without an enum name pass through as well; ReadObject gives an empty Value for
            // them if the type is known, and KindName prints their number.
            header.collectionType = static_cast<SaveCollectionKind>(b);
        } else {
            Fail("byte " + std::to_string(b) + " in an entry's type header");
        }
    }
}

TarnHeader SaveReader::OpenEntry(SaveCollectionKind kind, const SaveTypeHandler* valueHandler,
                                 const SaveTypeHandler* keyHandler, std::string_view tag) {
    if (!ScanToTag(tag)) {
        throw SaveTagNotFoundException("No entry with the tag '" + std::string(tag) + "' in '" +
                                       settings_.identifier.relativePath + "'");
    }
    TarnHeader header = ReadEntryHeader();
    const std::string where = " in the entry '" + std::string(tag) + "' of '" + settings_.identifier.relativePath + "'";
    if (!valueHandler) Debug::LogError("The requested type is not supported by the save serializer" + where);
    if (header.collectionType != kind) {
        if (kind == SaveCollectionKind::Single) {
            Debug::LogError("A single value was requested but " + KindName(header.collectionType) + " is stored" + where);
        } else {
            Debug::LogError(KindName(kind) + " was requested but " + KindName(header.collectionType) + " is stored" +
                            where);
        }
    }
    // Callers reading something other than a dictionary pass no key handler, which skips this
    // check.
    if (keyHandler && header.keyType != keyHandler->hash()) {
        Debug::LogError("The stored key type differs from " + keyHandler->typeName() + where);
    }
    if (valueHandler && header.valueType != valueHandler->hash()) {
        Debug::LogError("The stored value type differs from " + valueHandler->typeName() + where);
    }
    // Must happen before the body is read, because ReadBody looks at entryCipher_ to decide
    // whether to decipher.
    SetEntryCipher(header);
    return header;
}

void SaveReader::SetEntryCipher(const TarnHeader& header) {
    if (header.settings.encrypt) {
        // ReadBody tests whether a type is present, not its number, so type 0, the block cipher,
        // still counts as enciphered.
        entryCipher_ = header.settings.encryptionType;
    } else {
        entryCipher_.reset();
    }
}

// --- untyped reads ------------------------------------------------------------------------------

Value SaveReader::ReadObject() {
    // Expects the stream at the type header, where NextTag and ScanToTag leave it.
    const TarnHeader header = ReadEntryHeader();
    SetEntryCipher(header);
    SaveTypeTable::Handler valueHandler = SaveTypeTable::GetHandlerByHash(header.valueType);
    if (!valueHandler) {
        Debug::LogError("The entry '" + current_.tag + "' holds a type this program does not know (hash " +
                        std::to_string(header.valueType) + ")");
        return {};
    }
    switch (header.collectionType) {
        case SaveCollectionKind::Single:
            return ReadValue(valueHandler.get());
        case SaveCollectionKind::Array:
            return ReadWholeArray(valueHandler.get());
        case SaveCollectionKind::Dictionary: {
            SaveTypeTable::Handler keyHandler = SaveTypeTable::GetHandlerByHash(header.keyType);
            if (!keyHandler) {
                Debug::LogError("The entry '" + current_.tag + "' holds a key type this program does not know (hash " +
                                std::to_string(header.keyType) + ")");
                return {};
            }
            return ReadDictionary(keyHandler.get(), valueHandler.get());
        }
        case SaveCollectionKind::List:
            return ReadCollection(engine::TypeKind::List, valueHandler.get());
        case SaveCollectionKind::HashSet:
            return ReadCollection(engine::TypeKind::HashSet, valueHandler.get());
        case SaveCollectionKind::Queue:
            return ReadCollection(engine::TypeKind::Queue, valueHandler.get());
        case SaveCollectionKind::Stack:
            return ReadCollection(engine::TypeKind::Stack, valueHandler.get());
    }
    return {};
}

Value SaveReader::ReadWholeArray(const SaveTypeHandler* elementHandler) {
    // The bytes do not say whether the body starts with a rank (by-handler writes, rank 2 and 3)
    // or with the count of the typed one-dimensional writer; a count-form body fails to parse in
    // the rank form or does not end where its entry ends.
    const std::string tag = current_.tag;
    auto notWhole = [&](const std::string& reason) {
        return SaveUntypedArrayException("The array entry '" + tag + "' of '" + settings_.identifier.relativePath +
                                   "' cannot be read without its element type (" + reason +
                                   "); a one-dimensional array saved with its element type stores only its "
                                   "count and is read with ReadArray<T>");
    };
    std::unique_ptr<SaveReader> plain;
    // Deciphered here and not through ReadBody, because the inner reader has to outlive the read
    // for its leftover bytes to be counted. It also stands outside the try, so a failure to read
    // the block itself is not reported as a wrong array form.
    if (entryCipher_) plain = OpenDecryptedReader();
    Value array;
    try {
        // A count-form int32 array holding 5 and 7 begins with 2, 5, 7 and is taken as rank 2 with
        // upper bounds 5 and 7; the elements that would call for are not in the entry, so the read
        // fails.
        array = plain ? plain->ReadArray(elementHandler) : ReadArray(elementHandler);
    } catch (const SaveFormatException& error) {
        throw notWhole(error.what());
    }
    // A complete body leaves exactly one byte of the entry, and nothing in the inner reader when
    // there is one. A result without a type is passed on unjudged, since ReadArray has already
    // logged why it is null.
    const bool whole = !array.type() || ((!plain || plain->BytesLeft() == 0) && BytesLeft() == 1);
    if (!whole) throw notWhole("its body does not end with its last element");
    return array;
}

void SaveReader::ReadInto(std::string_view tag, Value& target) {
    if (!ScanToTag(tag)) return;
    const TarnHeader header = ReadEntryHeader();
    SetEntryCipher(header);
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerByHash(header.valueType);
    if (!handler) {
        Debug::LogError("The entry '" + std::string(tag) + "' holds a type this program does not know");
        return;
    }
    ReadBody([&](SaveReader& reader) { handler->ReadInto(reader, target); });
}

// Bodies are not read, since NextTag seeks past them. A key byte without a handler raises an
// exception, whereas a stored hash is taken over without a handler lookup.
engine::Dictionary<std::string, TarnHeader> SaveReader::GetHeaders() {
    engine::Dictionary<std::string, TarnHeader> headers;
    Reset();
    while (NextTag()) headers.Set(current_.tag, ReadEntryHeader());
    return headers;
}

// A tag that occurs twice in the stream is listed twice.
std::vector<std::string> SaveReader::GetTags() {
    std::vector<std::string> tags;
    Reset();
    while (NextTag()) tags.push_back(current_.tag);
    return tags;
}

SaveValueCache SaveReader::ReadAll() {
    SaveValueCache values;
    std::vector<std::string> unreadable;
    Reset();
    while (NextTag()) {
        const std::string tag = current_.tag;
        try {
            // An entry of unknown type comes back as an empty Value and is still set under its
            // tag.
            values.Set(tag, ReadObject());
        } catch (const SaveUntypedArrayException&) {
            unreadable.push_back(tag);
        }
    }
    if (!unreadable.empty()) {
        std::string tags;
        for (const std::string& tag : unreadable) tags += (tags.empty() ? "'" : ", '") + tag + "'";
        Debug::LogError("Left out of the values of '" + settings_.identifier.relativePath +
                        "', as only a read with their element type can take them: " + tags);
    }
    return values;
}

Value SaveReader::ReadValue(const SaveTypeHandler* handler) {
    if (!handler) {
        Debug::LogError("Cannot load a value: no save handler was given");
        return {};
    }
    return ReadBody([&](SaveReader& reader) { return handler->Read(reader); });
}

// --- cipher -------------------------------------------------------------------------------------

std::vector<uint8_t> SaveReader::ReadEncryptedBlock() {
    // The count is checked against the bytes left before the buffer is allocated.
    const int32_t count = ReadCount(1);
    std::vector<uint8_t> bytes = ReadBytes(static_cast<std::size_t>(count));
    // The conditional yields a temporary string in both cases, and binding it to a const reference
    // keeps it alive until the function returns.
    const std::string& password = settings_.password.empty() ? std::string(SaveCipher::kBuiltInPassword)
                                                             : settings_.password;
    // The entry's own marker wins; the setting applies only when no entry cipher is set. Types
    // other than 0 take the XOR path.
    const int type = entryCipher_.value_or(settings_.encryptionType);
    if (type == 0) {
        auto plain = SaveCipher(password, 0).DecryptBytes(bytes);
        if (!plain) throw SaveCipherException("The save value could not be deciphered");
        return std::move(*plain);
    }
    return std::move(SaveCipher::XorWithPassword(bytes, password));
}

std::unique_ptr<SaveReader> SaveReader::OpenDecryptedReader() {
    std::vector<uint8_t> plain = ReadEncryptedBlock();
    // The new reader owns its bytes, and this one already stands behind the block.
    return std::make_unique<SaveReader>(std::move(plain), PlainMemorySettings());
}

// --- copies -------------------------------------------------------------------------------------

void SaveReader::CopyRange(int64_t from, int64_t to, SaveWriter& writer) {
    // An entry claiming more than the stream holds is copied up to the end of the data.
    to = std::min(to, GetLength());
    if (to <= from) return;
    storage_->SetPosition(from);
    const std::size_t total = static_cast<std::size_t>(to - from);
    // In storage mode 1 the copy runs in pieces: 10000 bytes with a buffer of 4098 go as 4098,
    // 4098 and 1804. Otherwise the range is read into one buffer.
    const std::size_t chunk =
        settings_.storageMode == 1
            ? static_cast<std::size_t>(SaveDefaults::bufferSize > 0 ? SaveDefaults::bufferSize : 4098)
            : total;
    std::vector<uint8_t> buffer(std::min(chunk, total));
    std::size_t left = total;
    while (left > 0) {
        const std::size_t want = std::min(left, buffer.size());
        const std::size_t got = storage_->stream().Read(std::span<uint8_t>(buffer.data(), want));
        // Short reads are fine, as the loop goes on with what is left, but a read of nothing would
        // repeat forever.
        if (got == 0) Fail("the data ended while it was copied");
        writer.WriteRaw(std::span<const uint8_t>(buffer.data(), got));
        left -= got;
    }
}

// Marker, tag, length and body go over as stored, so an enciphered value is not deciphered.
void SaveReader::CopyCurrentEntry(SaveWriter& writer) { CopyRange(current_.entryStart, current_.nextEntry, writer); }

bool SaveReader::CopyEntriesExcept(const std::vector<std::string>& tags, SaveWriter& writer) {
    bool met = false;
    Reset();
    // Each entry with a listed tag is dropped, repeats included. Copying moves the stream but not
    // current_, so the walk is undisturbed. The 0 byte that may end the data is not copied.
    while (NextTag()) {
        if (std::find(tags.begin(), tags.end(), current_.tag) != tags.end()) {
            met = true;
        } else {
            CopyCurrentEntry(writer);
        }
    }
    return met;
}

bool SaveReader::CopyAllExcept(std::string_view tag, SaveWriter& writer) {
    return CopyEntriesExcept({std::string(tag)}, writer);
}

bool SaveReader::CopyRenamed(std::string_view oldTag, std::string_view newTag, SaveWriter& writer) {
    if (!ScanToTag(oldTag)) return false;
    const int64_t entryStart = current_.entryStart;
    CopyRange(0, entryStart, writer);
    storage_->SetPosition(entryStart);
    limit_ = GetLength();
    // Marker and old tag are read again only to step over them.
    ReadByte();
    ReadString();
    const int32_t entryLength = ReadInt32();
    const int64_t rest = storage_->Position();
    writer.WriteByte(SaveMarker::kEntry);
    writer.WriteString(newTag);
    // The stored length does not include the tag, so it stays right when the tag changes size:
    // renaming "hp" to "health" adds 4 bytes to the entry but none to this number.
    writer.WriteInt32(entryLength);
    // Takes the renamed entry's body and everything after it, so a later entry that also has the
    // old tag keeps it.
    CopyRange(rest, GetLength(), writer);
    if (cache_) cache_->Rename(oldTag, newTag);
    return true;
}

// --- primitives ---------------------------------------------------------------------------------

int64_t SaveReader::BytesLeft() const {
    const int64_t position = memory_ ? memory_->Position() : storage_->Position();
    // Need converts the result to unsigned, where a negative number would turn into a huge
    // allowance; a position beyond the limit therefore counts as 0 bytes left.
    return std::max<int64_t>(0, limit_ - position);
}

void SaveReader::Need(std::size_t count) const {
    if (count > static_cast<uint64_t>(BytesLeft())) {
        Fail(current_.notFound ? "the data ends inside a value"
                               : "a value runs past the end of the entry '" + current_.tag + "'");
    }
}

uint8_t SaveReader::ReadByte() {
    Need(1);
    uint8_t value = 0;
    if (memory_) {
        memory_->Take(&value, 1);
    } else {
        storage_->stream().Read(std::span<uint8_t>(&value, 1));
    }
    return value;
}

void SaveReader::ReadRaw(void* out, std::size_t count) {
    Need(count);
    // Returns before the pointer is used, as an empty buffer may have a null one.
    if (count == 0) return;
    auto* bytes = static_cast<uint8_t*>(out);
    if (memory_) {
        memory_->Take(bytes, count);
    } else if (storage_->stream().Read(std::span<uint8_t>(bytes, count)) != count) {
        Fail("the data ended inside a value");
    }
}

uint64_t SaveReader::ReadLittleEndian(int bytes) {
    Need(static_cast<std::size_t>(bytes));
    uint8_t buffer[8] = {};
    if (memory_) {
        memory_->Take(buffer, static_cast<std::size_t>(bytes));
    } else {
        storage_->stream().Read(std::span<uint8_t>(buffer, static_cast<std::size_t>(bytes)));
    }
    uint64_t value = 0;
    // Starts with the last, most significant byte, so the result does not depend on the machine's
    // byte order: 0x34, 0x12 gives 0x12 and then 0x1234. At most 8 bytes fit the buffer.
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | buffer[i];
    return value;
}

// The bits are reinterpreted and not converted: 0x3F800000 becomes 1.0.
float SaveReader::ReadFloat() { return std::bit_cast<float>(ReadUInt32()); }

double SaveReader::ReadDouble() { return std::bit_cast<double>(ReadUInt64()); }

engine::Decimal SaveReader::ReadDecimal() {
    engine::Decimal value;
    // The four parts are read in their stored order, so these lines cannot be rearranged.
    value.lo = ReadUInt32();
    value.mid = ReadUInt32();
    value.hi = ReadUInt32();
    value.flags = ReadUInt32();
    return value;
}

char16_t SaveReader::ReadChar() {
    const uint8_t lead = ReadByte();
    if (lead < 0x80) return lead;
    int extra;
    uint32_t cp;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F;
    } else {
        // Four-byte leads would need two UTF-16 units, and continuation bytes cannot start a
        // character. Fail does not return, so extra and cp are set whenever the loop is reached.
        Fail("byte " + std::to_string(lead) + " does not start a character of one UTF-16 unit");
    }
    for (int i = 0; i < extra; ++i) {
        const uint8_t next = ReadByte();
        if ((next & 0xC0) != 0x80) Fail("a broken UTF-8 character");
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC. Three bytes
        // give at most 16 bits, so the final cast loses nothing.
        cp = (cp << 6) | (next & 0x3F);
    }
    return static_cast<char16_t>(cp);
}

std::string SaveReader::ReadString() {
    uint32_t length = 0;
    // The length comes in groups of seven bits, lowest first, with the top bit set while more
    // follow: 0xAC 0x02 is 44 + 2 * 128 = 300.
    for (int shift = 0;; shift += 7) {
        if (shift > 28) Fail("a text length prefix longer than five bytes");
        const uint8_t b = ReadByte();
        // Only four bits of the fifth byte still fit in 32; higher ones would be lost in the
        // shift.
        if (shift == 28 && (b & 0x70) != 0) Fail("a text length beyond 2^32");
        length |= static_cast<uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) break;
    }
    if (length > static_cast<uint32_t>(INT32_MAX)) Fail("a text length beyond 2^31");
    // Checked before the string is allocated, so a damaged length cannot ask for more memory than
    // there are bytes left.
    Need(length);
    std::string text(length, '\0');
    ReadRaw(text.data(), length);
    return text;
}

std::vector<uint8_t> SaveReader::ReadBytes(std::size_t count) {
    // ReadRaw checks again, but this check has to come before the allocation.
    Need(count);
    std::vector<uint8_t> bytes(count);
    ReadRaw(bytes.data(), count);
    return bytes;
}

void SaveReader::Skip(std::size_t count) {
    Need(count);
    storage_->SetPosition(storage_->Position() + static_cast<int64_t>(count));
}

int32_t SaveReader::ReadCount(std::size_t minimumSize) {
    const int32_t count = ReadInt32();
    if (count < 0) Fail("a negative count " + std::to_string(count));
    // The product is formed in 64 bits, and a minimum size of 0 counts as 1 so that the count
    // stays bounded. With 4000 bytes left and 4-byte elements, 1000 passes and 1001 fails.
    if (static_cast<uint64_t>(count) * std::max<std::size_t>(minimumSize, 1) > static_cast<uint64_t>(BytesLeft())) {
        Fail("a count of " + std::to_string(count) + " that does not fit in the bytes left");
    }
    return count;
}

}  // namespace longhaul
