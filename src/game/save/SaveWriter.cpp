/*
 * Builds a save out of tagged entries and merges it with what the target already holds. An entry
 * starts with a header that reserves a length slot, its body goes out through type handlers, and
 * closing it goes back to fill the slot in. Everything lands in the stream of one storage, whose
 * current position the back-patching and the truncation after a failed copy both rely on. On a
 * merging commit a reader walks the old content and appends the entries whose tags were not
 * written here, and only then is the storage committed. Encrypted bodies are first built in a
 * separate memory writer and enciphered as a whole.
 */
#include "game/save/SaveWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "game/Platform.h"
#include "game/save/SaveCipher.h"
#include "game/save/SaveEncoding.h"
#include "game/save/SaveFormatException.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveTagIndex.h"
#include "platform/io/FileUtil.h"

namespace longhaul {

// The initialisers depend on the declaration order in the class: the storage is opened from the
// member copy of the settings, and the cast needs the opened storage. The cast gives null for any
// stream that is not memory, which sends Put down the PutToStream path.
SaveWriter::SaveWriter(const SaveSettings& settings)
    : settings_(settings),
      storage_(SaveStorage::OpenStream(settings_, true)),
      memory_(dynamic_cast<MemorySaveStream*>(&storage_->stream())) {}

std::unique_ptr<SaveWriter> SaveWriter::Create(const SaveSettings& settings) {
    return std::make_unique<SaveWriter>(settings);
}

std::unique_ptr<SaveWriter> SaveWriter::Create(std::string_view identifier) {
    return Create(SaveSettings::FromIdentifier(identifier));
}

std::unique_ptr<SaveWriter> SaveWriter::Create(std::string_view identifier, const SaveSettings& settings) {
    return Create(SaveSettings::CopyWithIdentifier(settings, identifier));
}

SaveWriter::~SaveWriter() {
    // An exception leaving a destructor would end the program, so a failed close is only logged
    // here. Call Dispose directly to see the error.
    try {
        Dispose();
    } catch (const std::exception& error) {
        Debug::LogError(std::string("Closing a save writer failed: ") + error.what());
    }
}

void SaveWriter::Dispose() {
    if (disposed_) return;
    // Set before closing, so that when Close throws, the destructor's later Dispose does not close
    // a second time.
    disposed_ = true;
    storage_->Close();
}

void SaveWriter::CheckCipherPassword() const {
    if (settings_.password.empty()) {
        throw SaveCipherException("Save encryption is switched on but no password is configured for '" +
                                  settings_.identifier.relativePath + "'");
    }
}

void SaveWriter::LogUnsupported(const std::string& typeName) const {
    Debug::LogError("Cannot save a value of type " + typeName + ": no save handler supports it");
}

void SaveWriter::WriteEntryHeader(std::string_view tag, SaveCollectionKind kind, const SaveTypeHandler* typeHandler,
                                  const SaveTypeHandler* secondHandler) {
    if (!typeHandler) {
        Debug::LogError("Cannot write a save entry header without a type handler");
        return;
    }
    // Checked ahead of the first byte, so a missing password leaves no partial header in the
    // stream.
    if (settings_.encrypt) CheckCipherPassword();
    WriteByte(SaveMarker::kEntry);
    WriteString(tag);
    // Only one slot is remembered, so a second header before CloseEntry would lose the first
    // entry's length. Entries therefore cannot nest on one writer.
    lengthPosition_ = storage_->Position();
    WriteInt32(0);
    if (settings_.encrypt) WriteByte(settings_.encryptionType == 0 ? SaveMarker::kBlockCipher : SaveMarker::kXorCipher);
    if (kind != SaveCollectionKind::Single) WriteByte(static_cast<uint8_t>(kind));
    WriteByte(SaveMarker::kType);
    WriteInt32(typeHandler->hash());
    if (secondHandler) WriteInt32(secondHandler->hash());
}

void SaveWriter::CloseEntry() {
    if (!lengthPosition_) return;
    const int64_t end = storage_->Position();
    const int64_t at = *lengthPosition_;
    storage_->SetPosition(at);
    // The length counts from just after its own 4 bytes up to and including the terminator. For an
    // int32 under tag "a" at position 0, the slot is at 3 and the end at 17, so 17 - 3 - 4 = 10 is
    // stored.
    WriteInt32(static_cast<int32_t>(end - at - 4));
    // Without the return to the end, the next write would overwrite the entry's body.
    storage_->SetPosition(end);
    lengthPosition_.reset();
}

void SaveWriter::WriteRaw(std::span<const uint8_t> bytes) {
    if (!bytes.empty()) Put(bytes.data(), bytes.size());
}

void SaveWriter::PutToStream(const uint8_t* data, std::size_t count) {
    storage_->stream().Write(std::span<const uint8_t>(data, count));
}

namespace {

// Copies the reader's entries whose tags are not written, up to the first entry that cannot be
// walked; returns where that entry starts, with none of it copied.
std::optional<int64_t> CarryOver(SaveReader& reader, const std::vector<std::string>& written, SaveWriter& writer) {
    reader.Reset();
    for (;;) {
        // Both positions are taken before NextTag moves the reader: one marks the entry in the
        // source, the other the point to cut the output back to.
        const int64_t start = reader.currentEntry().notFound ? 0 : reader.currentEntry().nextEntry;
        const int64_t kept = writer.storage().Position();
        try {
            if (!reader.NextTag()) return {};
            // An entry that claims to reach past the data counts as damage even though its header
            // could be read. With 100 bytes and an entry at 80 whose end is given as 120, the
            // result is 80.
            if (reader.currentEntry().nextEntry > reader.GetLength()) return start;
            if (std::find(written.begin(), written.end(), reader.currentEntry().tag) == written.end()) {
                reader.CopyCurrentEntry(writer);
            }
        } catch (const SaveFormatException&) {
            // The copy may have failed halfway, so the output is cut back to the last whole entry.
            // Other exception types pass through and stop the commit before the storage is
            // committed.
            writer.storage().SetLength(kept);
            writer.storage().SetPosition(kept);
            return start;
        }
    }
}

}  // namespace

void SaveWriter::Commit(bool merge) {
    damageOffset_.reset();
    if (merge && storage_->Exists()) {
        {
            // The inner scope destroys the reader before the target is moved aside or committed
            // over.
            SaveReader reader(settings_);
            damageOffset_ = CarryOver(reader, writtenTags_, *this);
        }
        if (damageOffset_) {
            const std::string& path = settings_.identifier.fullPath;
            std::string kept = "it is written anew";
            if (settings_.location == SaveLocation::File && settings_.identifier.pathKind != SavePathKind::Web) {
                auto aside = FileUtil::MoveAside(path, "damaged");
                // Thrown before the storage is committed, so a damaged file that could not be set
                // aside is not replaced.
                if (!aside) throw SaveIOException("The damaged save file '" + path + "' could not be moved aside: " + aside.error());
                kept = "it is kept as '" + aside->string() + "'";
            }
            Debug::LogError("The save file '" + path + "' is damaged at byte " + std::to_string(*damageOffset_) + "; " +
                            kept + " and the save holds the entries before the damage");
        }
    }
    storage_->Commit();
    SaveTagIndex::Remove(settings_.identifier.fullPath);
}

void SaveWriter::CommitOver(std::span<const uint8_t> bytes) {
    {
        SaveReader reader(std::vector<uint8_t>(bytes.begin(), bytes.end()), settings_);
        // Damage is neither logged nor moved aside on this path; the caller learns of it only
        // through damageOffset.
        damageOffset_ = CarryOver(reader, writtenTags_, *this);
    }
    storage_->Commit();
    SaveTagIndex::Remove(settings_.identifier.fullPath);
}

bool SaveWriter::RenameTag(std::string_view oldTag, std::string_view newTag) {
    SaveReader reader(settings_);
    return reader.CopyRenamed(oldTag, newTag, *this);
}

std::unique_ptr<SaveWriter> SaveWriter::CreateMemoryWriter() const {
    SaveSettings memory = settings_;
    memory.location = SaveLocation::Memory;
    // With the cipher off, nested writes inside a body stay plain, and the finished body is
    // enciphered once as a whole.
    memory.encrypt = false;
    memory.append = false;
    return std::make_unique<SaveWriter>(memory);
}

std::vector<uint8_t> SaveWriter::EncipherBytes(SaveWriter& memoryWriter, std::string_view password) const {
    if (password.empty()) {
        throw SaveCipherException("Save encryption is switched on but no password is configured");
    }
    std::vector<uint8_t> bytes = memoryWriter.storage().ReadAllBytes();
    // The cipher type comes from this writer's settings, not the memory writer's. Every type other
    // than 0 takes the XOR route.
    if (settings_.encryptionType == 0) {
        auto cipherBytes = SaveCipher(std::string(password), 0).EncryptBytes(bytes);
        if (!cipherBytes) throw SaveCipherException("The save value could not be enciphered");
        return std::move(*cipherBytes);
    }
    return std::move(SaveCipher::XorWithPassword(bytes, password));
}

// The bit pattern is stored unchanged: 1.0f is 0x3F800000 and goes out as 00 00 80 3F.
void SaveWriter::WriteFloat(float value) { WriteUInt32(std::bit_cast<uint32_t>(value)); }

void SaveWriter::WriteDouble(double value) { WriteUInt64(std::bit_cast<uint64_t>(value)); }

void SaveWriter::WriteDecimal(const engine::Decimal& value) {
    WriteUInt32(value.lo);
    WriteUInt32(value.mid);
    WriteUInt32(value.hi);
    WriteUInt32(value.flags);
}

void SaveWriter::WriteChar(char16_t value) {
    // One UTF-16 unit needs at most 3 bytes, as U+20AC does with E2 82 AC.
    uint8_t bytes[3];
    const int count = SaveEncoding::EncodeUtf8(value, bytes);
    Put(bytes, static_cast<std::size_t>(count));
}

void SaveWriter::Write7BitEncodedInt(uint32_t value) {
    // Five bytes suffice because 32 bits are split into groups of 7, lowest first, with the high
    // bit set on all but the last byte. 300 becomes AC 02.
    uint8_t buffer[5];
    std::size_t count = 0;
    while (value >= 0x80) {
        buffer[count++] = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    buffer[count++] = static_cast<uint8_t>(value);
    Put(buffer, count);
}

void SaveWriter::WriteString(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("A saved text is too long");
    Write7BitEncodedInt(static_cast<uint32_t>(text.size()));
    WriteRaw(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void SaveWriter::WriteValue(const Value& value, const SaveTypeHandler* handler) {
    if (!handler) {
        if (!value.IsNull()) LogUnsupported(value.TypeName());
        return;
    }
    // The body must write to the writer it is handed, not to this one: under encryption that is
    // the memory writer, and bytes sent here would go out unenciphered.
    WriteBody([&](SaveWriter& writer) { handler->Write(value, writer); });
}

void SaveWriter::WriteArray(const Value& array, const SaveTypeHandler* elementHandler) {
    if (!elementHandler) {
        if (!array.IsNull()) LogUnsupported(array.TypeName());
        return;
    }
    const Type* type = array.type();
    WriteBody([&](SaveWriter& writer) {
        const std::vector<std::size_t> lengths = type->Lengths(array);
        writer.WriteInt32(static_cast<int32_t>(lengths.size()));
        // Upper bounds are stored rather than lengths: a 3 by 4 array gives rank 2, then 2 and 3,
        // then 12 elements, and an empty dimension gives -1. The typed one-dimensional write
        // stores a plain length instead, so the two layouts are not interchangeable.
        for (std::size_t length : lengths) writer.WriteInt32(static_cast<int32_t>(length) - 1);
        const std::size_t count = type->Count(array);
        for (std::size_t i = 0; i < count; ++i) elementHandler->Write(type->ElementAt(array, i), writer);
    });
}

void SaveWriter::WriteCollection(const Value& collection, const SaveTypeHandler* elementHandler) {
    if (!elementHandler) {
        if (!collection.IsNull()) LogUnsupported(collection.TypeName());
        return;
    }
    // Element indices follow the stored order: a stack's run from the bottom up.
    const Type* type = collection.type();
    WriteBody([&](SaveWriter& writer) {
        const std::size_t count = type->Count(collection);
        writer.WriteByte(0);
        writer.WriteInt32(static_cast<int32_t>(count));
        for (std::size_t i = 0; i < count; ++i) elementHandler->Write(type->ElementAt(collection, i), writer);
    });
}

void SaveWriter::WriteDictionary(const Value& dictionary, const SaveTypeHandler* keyHandler,
                                 const SaveTypeHandler* valueHandler) {
    if (!keyHandler || !valueHandler) {
        if (!dictionary.IsNull()) LogUnsupported(dictionary.TypeName());
        return;
    }
    const Type* type = dictionary.type();
    WriteBody([&](SaveWriter& writer) {
        writer.WriteByte(0);
        writer.WriteByte(0);
        // The count goes out before the pairs, so ForEachPair has to visit exactly that many.
        writer.WriteInt32(static_cast<int32_t>(type->Count(dictionary)));
        type->ForEachPair(dictionary, [&](const Value& key, const Value& value) {
            keyHandler->Write(key, writer);
            valueHandler->Write(value, writer);
        });
    });
}

int64_t SaveWriter::BeginBlock() {
    // The position is handed to the caller rather than kept in the writer, so blocks can nest as
    // long as each EndBlock gets its own position.
    const int64_t position = storage_->Position();
    WriteInt32(1);
    return position;
}

void SaveWriter::EndBlock(int64_t position) {
    const int64_t end = storage_->Position();
    storage_->SetPosition(position);
    // Unlike an entry's length, this one includes its own 4 bytes: a 6-byte body stores 10.
    WriteInt32(static_cast<int32_t>(end - position));
    storage_->SetPosition(end);
}

}  // namespace longhaul
