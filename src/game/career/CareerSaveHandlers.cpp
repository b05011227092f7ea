/*
 * Defines the binary layout of the career records and registers their save handlers. A handler's
 * WriteFields and ReadFields run the same Layout template with a FieldWriter or a FieldReader,
 * which pass each field to the handler of its type; nested records reach their own Layout that
 * way. Assets are stored by name and looked up again on loading. Fields carry no names or tags, so
 * their order is the format. A truck's definition must be read before its parts, because part
 * names are first resolved against it.
 */
#include "game/career/CareerSaveHandlers.h"
#include "game/career/CareerTypes.h"

#include <charconv>
#include <string>
#include <vector>

#include "game/career/AssistantListCodec.h"
#include "game/career/CareerContext.h"
#include "game/career/GameConfig.h"
#include "game/career/TruckRecord.h"
#include "game/save/SaveCollectionReaders.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveTypeRegistry.h"
#include "game/save/Texture2DSaveHandler.h"
#include "game/save/SaveWriter.h"
#include "platform/assets/Resources.h"
#include "platform/io/FileUtil.h"
#include "platform/io/NumberFormat.h"

namespace longhaul {
namespace {

template <class H>
SaveTypeTable::Handler RequireHandler() {
    // The handler table must be filled before the first career save or load; a type without an
    // entry throws here, by name.
    SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerFor<H>();
    if (!handler) throw SaveException("No save handler is registered for " + SaveTypeTable::NameOf<H>());
    return handler;
}

// One field through its type's handler. A missing handler fails rather than leaving the field
// out, which would shift every field after it.
template <class H>
void Put(SaveWriter& writer, const H& value) {
    // Called only for its exception; Write finds the handler itself.
    RequireHandler<H>();
    writer.Write<H>(value);
}

template <class H>
H Take(SaveReader& reader) {
    // Fails before reading anything, so a missing handler cannot leave the reader halfway through
    // a field.
    RequireHandler<H>();
    return reader.Read<H>();
}

// A nested list or dictionary: the serializer's bodies, without an entry.
template <class H>
void PutList(SaveWriter& writer, const std::vector<H>& items) {
    // The temporary handle lives until the end of the full expression, so the dereferenced handler
    // stays valid for the whole call.
    writer.WriteSequenceBody<H>(items, *RequireHandler<H>());
}

template <class H>
std::vector<H> TakeList(SaveReader& reader) {
    return reader.ReadListBody<H>(*RequireHandler<H>());
}

template <class K, class V>
void PutDictionary(SaveWriter& writer, const Dictionary<K, V>& items) {
    writer.WriteDictionaryBody<K, V>(items, *RequireHandler<K>(), *RequireHandler<V>());
}

template <class K, class V>
Dictionary<K, V> TakeDictionary(SaveReader& reader) {
    return reader.ReadDictionaryBody<K, V>(*RequireHandler<K>(), *RequireHandler<V>());
}

// --- asset references ---------------------------------------------------------------------------

template <class T>
void PutAssetName(SaveWriter& writer, const Ref<T>& asset) {
    // No asset is written as the empty text, which LoadNamedAsset turns back into none without a
    // log line.
    Put<std::string>(writer, asset ? asset->name() : std::string());
}

// A saved name is one file name inside its folder: no separators, no "." or "..", no NUL.
bool IsPlainAssetName(std::string_view name) {
    return name.size() <= kMaxSavedAssetNameLength && FileUtil::IsPlainName(name);
}

// The asset of the saved name in the folder; none for the empty text, for a name that is not a
// plain file name (an error line) and for one that matches nothing (a warning line).
template <class T>
Ref<T> LoadNamedAsset(std::string_view folder, const std::string& name, std::string_view field) {
    // Tested before the name check, since the empty text is the normal form of "none" and not an
    // error.
    if (name.empty()) return {};
    if (!IsPlainAssetName(name)) {
        // The name comes from the save file, so at most 64 characters of it go into the log.
        Debug::LogError("Loading a career: refused the saved " + std::string(field) + " name '" + name.substr(0, 64) +
                        "': not a plain asset name; the field is left empty");
        return {};
    }
    // A missing asset doesn't stop the load: the field stays empty, and code using a loaded record
    // has to expect that.
    Ref<T> asset = Resources::Load<T>(std::string(folder) + "/" + name);
    if (!asset) {
        Debug::LogWarning("Loading a career: the saved " + std::string(field) + " '" + name + "' matches no asset in " +
                          std::string(folder) + "; the field is left empty");
    }
    return asset;
}

// The definition of the truck whose parts are being read.
Ref<TruckDefinition> partOwner;
// A static reference would otherwise keep the definition beyond a platform reset.
static ResetHook partOwnerReset([] { partOwner = {}; });

// Sets partOwner for as long as it lives and puts the earlier owner back at the end, also when
// reading a part throws. It cannot be copied, as two copies would each restore the owner.
class PartOwnerScope {
public:
    // The order matters: the old owner is moved into previous_ before the body installs the new
    // one.
    explicit PartOwnerScope(Ref<TruckDefinition> owner) : previous_(std::move(partOwner)) { partOwner = std::move(owner); }
    ~PartOwnerScope() { partOwner = std::move(previous_); }
    PartOwnerScope(const PartOwnerScope&) = delete;
    PartOwnerScope& operator=(const PartOwnerScope&) = delete;

private:
    Ref<TruckDefinition> previous_;
};

// Searches the slots in order and returns the first part with the name; without an owner it finds
// nothing.
Ref<PartDefinition> FindOwnersPart(const std::string& name) {
    if (!partOwner) return {};
    for (const auto& slot : partOwner->slots) {
        if (!slot) continue;
        for (const auto& part : slot->parts) {
            if (part && part->name() == name) return part;
        }
    }
    return {};
}

// The owning truck's own parts come first, so a part of the same name in the shared folder is used
// only when the truck has none. The plain-name check applies to that fallback alone, the only case
// where a path is built from the name.
Ref<PartDefinition> TakePartDefinition(SaveReader& reader) {
    const std::string name = Take<std::string>(reader);
    if (name.empty()) return {};
    if (Ref<PartDefinition> own = FindOwnersPart(name)) return own;
    return LoadNamedAsset<PartDefinition>(CareerAssetFolders::kParts, name, "part definition");
}

// --- field visitors -----------------------------------------------------------------------------

// Each record's layout is one function template run with a FieldWriter or a FieldReader, so
// writing and reading cannot disagree about the order.
class FieldWriter {
public:
    // Lets a Layout choose write-only or read-only steps with if constexpr.
    static constexpr bool kWriting = true;
    explicit FieldWriter(SaveWriter& writer) : writer_(writer) {}

    template <class H>
    void Value(const H& field) {
        Put<H>(writer_, field);
    }
    template <class H>
    void List(const std::vector<H>& items) {
        PutList(writer_, items);
    }
    template <class K, class V>
    void Dictionary(const engine::Dictionary<K, V>& items) {
        PutDictionary(writer_, items);
    }
    // The empty text for none.
    void OptionalText(const std::optional<std::string>& text) { Put<std::string>(writer_, text.value_or(std::string())); }
    template <class T>
    void Asset(const Ref<T>& asset, std::string_view folder, std::string_view field) {
        (void)folder;
        (void)field;
        PutAssetName(writer_, asset);
    }
    void Part(const Ref<PartDefinition>& definition) { PutAssetName(writer_, definition); }
    // Position (0, 0, 0) and the identity when none is stored; the child names.
    void Placed(const PlacedRecord& record) {
        Put<Vector3>(writer_, record.GetPosition());
        Put<Quaternion>(writer_, record.GetRotation());
        PutDictionary(writer_, record.GetChildren());
    }
    void Thumbnail(const Ref<Texture2D>& thumbnail) {
        if (thumbnail) {
            Put<Ref<Texture2D>>(writer_, thumbnail);
            return;
        }
        // The texture layout has no "none"; a blank picture keeps the truck saveable.
        Ref<Texture2D> blank = Object::Create<Texture2D>(TruckRecord::kThumbnailWidth, TruckRecord::kThumbnailHeight,
                                                         TextureFormat::RGBA32, false);
        // The blank picture is a temporary engine object that must be destroyed by hand, so a
        // failing write destroys it before passing the exception on.
        try {
            Put<Ref<Texture2D>>(writer_, blank);
        } catch (...) {
            Object::DestroyImmediate(blank);
            throw;
        }
        Object::DestroyImmediate(blank);
    }

private:
    SaveWriter& writer_;
};

// Offers the same method names as FieldWriter, so one Layout compiles against both. A method added
// to one needs its counterpart in the other, reading exactly what was written.
class FieldReader {
public:
    static constexpr bool kWriting = false;
    explicit FieldReader(SaveReader& reader) : reader_(reader) {}

    template <class H>
    void Value(H& field) {
        field = Take<H>(reader_);
    }
    template <class H>
    void List(std::vector<H>& items) {
        items = TakeList<H>(reader_);
    }
    template <class K, class V>
    void Dictionary(engine::Dictionary<K, V>& items) {
        items = TakeDictionary<K, V>(reader_);
    }
    // The empty text becomes none.
    void OptionalText(std::optional<std::string>& text) {
        std::string value = Take<std::string>(reader_);
        text = value.empty() ? std::nullopt : std::optional<std::string>(std::move(value));
    }
    template <class T>
    void Asset(Ref<T>& asset, std::string_view folder, std::string_view field) {
        // The name is taken from the stream before it is judged, so a refused or unknown name
        // still leaves the reader at the next field.
        asset = LoadNamedAsset<T>(folder, Take<std::string>(reader_), field);
    }
    void Part(Ref<PartDefinition>& definition) { definition = TakePartDefinition(reader_); }
    // Every loaded record has a position.
    void Placed(PlacedRecord& record) {
        record.SetPosition(Take<Vector3>(reader_));
        record.SetRotation(Take<Quaternion>(reader_));
        const ChildNames children = TakeDictionary<std::string, std::string>(reader_);
        record.SetChildren(&children);
    }
    // A new 2 x 2 texture without mip-maps that takes the saved picture; a picture larger than a
    // thumbnail is refused (one error line) and leaves the texture blank.
    void Thumbnail(Ref<Texture2D>& thumbnail) {
        RequireHandler<Ref<Texture2D>>();
        Ref<Texture2D> texture = Object::Create<Texture2D>(2, 2, TextureFormat::RGBA32, false);
        // Allows width x height x 4 bytes, which is four bytes for each RGBA32 pixel. The object
        // is not passed on, so it has to be alive while ReadInto runs.
        const Texture2DSaveHandler::PixelBudget budget(std::size_t{TruckRecord::kThumbnailWidth} *
                                                       TruckRecord::kThumbnailHeight * 4);
        reader_.ReadInto<Ref<Texture2D>>(texture);
        // Set only after the read has returned, so an exception leaves the record's field as it
        // was.
        thumbnail = texture;
    }

private:
    SaveReader& reader_;
};

// --- layouts ------------------------------------------------------------------------------------

template <class IO>
void Layout(AssistantRecord& record, IO& io) {
    // Writing may change the record: a missing job is replaced by an empty one, so the job field
    // is always written from a real object.
    if constexpr (IO::kWriting) {
        if (!record.job) record.job = std::make_shared<DeliveryJob>();
    }
    // The order of these calls is the file format. Moving, adding or removing one makes existing
    // saves read into the wrong fields. cityIndex is left out on purpose of the layout, since it
    // is worked out again.
    io.Value(record.id);
    io.Value(record.name);
    io.Value(record.namedByPlayer);
    io.OptionalText(record.socialId);
    io.Value(record.sharePercent);
    io.Value(record.job);
    io.Value(record.state);
    io.Value(record.dueTime);
    io.Value(record.fatigue);
    io.Value(record.truckIndex);
}

template <class IO>
void Layout(DeliveryJob& job, IO& io) {
    io.Value(job.offerExpiry);
    io.Value(job.deadline);
    io.Value(job.pay);
    // Cargo, destination and pickup are stored as names only, so each can be none after loading
    // while the numbers around it are intact.
    io.Asset(job.cargo, CareerAssetFolders::kCargo, "cargo");
    io.Value(job.entryIndex);
    io.Value(job.trailerVariant);
    io.Value(job.cargoVariant);
    io.Value(job.distance);
    io.Asset(job.destination, CareerAssetFolders::kDeliveryPoints, "destination");
    io.Value(job.retained);
    io.Value(job.assistantTaken);
    io.Value(job.startTime);
    io.Asset(job.pickup, CareerAssetFolders::kDeliveryPoints, "pickup");
    io.Value(job.spawnPosition);
    io.Value(job.spawnRotation);
    io.Value(job.cargoDamage);
    io.Value(job.trailerAttached);
    io.Value(job.begun);
    io.Value(job.truckIndex);
    io.Value(job.deliveryState);
    io.Value(job.dropPointIndex);
    io.Value(job.trackedMinimum);
    io.Value(job.penalised);
}

template <class IO>
void Layout(TruckPartRecord& part, IO& io) {
    io.Placed(part);
    io.Value(part.installed);
    // Resolved through partOwner, which the truck's Layout sets. A part read outside a truck falls
    // back to the parts folder.
    io.Part(part.definition);
    io.List(part.savedColours);
    io.Value(part.savedMode);
}

template <class IO>
void Layout(PlayerStats& stats, IO& io) {
    // Plain values with no version test among them, so a new field here would also be expected in
    // older saves.
    io.Value(stats.money);
    io.Value(stats.secondCurrency);
    io.Value(stats.meterA);
    io.Value(stats.lastSaveSeconds);
    io.Value(stats.clock);
    io.Value(stats.selectedTruckIndex);
    io.Value(stats.skillPoints);
    io.Value(stats.experience);
    io.Value(stats.meterB);
}

template <class IO>
void Layout(TruckRecord& truck, IO& io) {
    io.Value(truck.fuel);
    io.Placed(truck);
    io.Value(truck.damage);
    io.Value(truck.cachedTopSpeed);
    io.Value(truck.cachedFuelCapacity);
    io.Value(truck.cachedEnginePower);
    // Stored as 3, 5, 4. The order is part of the format and must not be sorted.
    io.Value(truck.cachedParameter3);
    io.Value(truck.cachedParameter5);
    io.Value(truck.cachedParameter4);
    io.Value(truck.available);
    io.Thumbnail(truck.thumbnail);
    // Only on reading, where the texture was newly created for this record; the truck takes it
    // over. On writing, the thumbnail already belongs to the record.
    if constexpr (!IO::kWriting) truck.Own(truck.thumbnail);
    io.Asset(truck.definition, CareerAssetFolders::kTrucks, "truck definition");
    // Has to stand between the definition and the parts: it needs the definition just read, and
    // the parts look themselves up in it. The earlier owner returns when this function ends.
    const PartOwnerScope owner(truck.definition);
    io.List(truck.parts);
}

template <class IO>
void Layout(PlayerProfile& profile, IO& io) {
    if constexpr (IO::kWriting) {
        // Stamped on the profile at each write, so the text shows the configuration that wrote the
        // file. Without a career state the default configuration's version is used, after an error
        // line.
        profile.saveVersion =
            engine::NumberFormat::Shortest(CurrentConfig("PlayerProfileSaveHandler.Write").saveVersion);
        if (!profile.currentJob) profile.currentJob = std::make_shared<DeliveryJob>();
    }
    io.Value(profile.id);
    io.Value(profile.saveCount);
    io.Value(profile.saveVersion);
    io.Value(profile.name);
    io.Value(profile.extraText);
    io.Value(profile.extraKind);
    // Works on a local handle because the profile exposes its stats through accessors. Reading
    // replaces the handle and SetStats stores the result; writing puts the same one back.
    std::shared_ptr<PlayerStats> stats = profile.GetStats();
    io.Value(stats);
    profile.SetStats(std::move(stats));
    // Trucks come before assistants, whose truckIndex values point into this list, so its order
    // must survive saving.
    io.List(profile.trucks);
    io.List(profile.assistants);
    io.Dictionary(profile.skillLevels);
    io.Value(profile.saveOrigin);
    io.Value(profile.lastSaveTime);
    io.Value(profile.currentJob);
    if constexpr (!IO::kWriting) {
        // Profiles of save version 0 hold no hints that are read back.
        if (PlayerProfileSaveHandler::ParseSaveVersion(profile.saveVersion) == 0) {
            profile.SetShownHints(std::make_shared<ShownHintsRecord>());
            // Either way the record takes in the pages the cloud preferences remember, and they
            // learn the ones it holds.
            profile.GetShownHints()->SyncWithPrefs();
            return;
        }
    }
    std::shared_ptr<ShownHintsRecord> hints = profile.GetShownHints();
    io.Value(hints);
    if constexpr (!IO::kWriting) {
        // A null record in the file becomes an empty one, so SyncWithPrefs has an object to work
        // on.
        if (!hints) hints = std::make_shared<ShownHintsRecord>();
        hints->SyncWithPrefs();
    }
    profile.SetShownHints(std::move(hints));
}

template <class IO>
void Layout(ShownHintsRecord& hints, IO& io) {
    io.List(hints.pageIds);
}

// --- the table slots ----------------------------------------------------------------------------

template <class H>
SaveHandlerFactory Factory() {
    // Each call makes a new handler; the registry receives the recipe, not an instance.
    return [] { return std::make_shared<H>(); };
}

}  // namespace

// Has to run before career records are saved or loaded, since Put, Take and the list helpers throw
// for a type without a handler. A new record type needs a slot here, a Layout above and a line in
// the macro list below.
void ProvideCareerSaveHandlers() {
    SaveTypeRegistry::Provide(CareerSaveSlot::AssistantRecord, Factory<AssistantRecordSaveHandler>());
    SaveTypeRegistry::Provide(CareerSaveSlot::DeliveryJob, Factory<DeliveryJobSaveHandler>());
    SaveTypeRegistry::Provide(CareerSaveSlot::TruckPartRecord, Factory<TruckPartRecordSaveHandler>());
    SaveTypeRegistry::Provide(CareerSaveSlot::PlayerStats, Factory<PlayerStatsSaveHandler>());
    SaveTypeRegistry::Provide(CareerSaveSlot::TruckRecord, Factory<TruckRecordSaveHandler>());
    SaveTypeRegistry::Provide(CareerSaveSlot::PlayerProfile, Factory<PlayerProfileSaveHandler>());
    SaveTypeRegistry::Provide(CareerSaveSlot::ShownHintsRecord, Factory<ShownHintsRecordSaveHandler>());
}

// Generates both directions from one Layout, so a handler cannot have one without the other.
// WriteFields takes a record that is not const because some layouts fill in missing parts before
// writing.
#define LONGHAUL_RECORD_LAYOUT(Handler, Record)                                            \
    void Handler::WriteFields(Record& record, SaveWriter& writer) const {                 \
        FieldWriter io(writer);                                                           \
        Layout(record, io);                                                               \
    }                                                                                     \
    void Handler::ReadFields(SaveReader& reader, Record& record) const {                  \
        FieldReader io(reader);                                                           \
        Layout(record, io);                                                               \
    }

LONGHAUL_RECORD_LAYOUT(AssistantRecordSaveHandler, AssistantRecord)
LONGHAUL_RECORD_LAYOUT(DeliveryJobSaveHandler, DeliveryJob)
LONGHAUL_RECORD_LAYOUT(TruckPartRecordSaveHandler, TruckPartRecord)
LONGHAUL_RECORD_LAYOUT(PlayerStatsSaveHandler, PlayerStats)
LONGHAUL_RECORD_LAYOUT(TruckRecordSaveHandler, TruckRecord)
LONGHAUL_RECORD_LAYOUT(PlayerProfileSaveHandler, PlayerProfile)
LONGHAUL_RECORD_LAYOUT(ShownHintsRecordSaveHandler, ShownHintsRecord)

#undef LONGHAUL_RECORD_LAYOUT

int PlayerProfileSaveHandler::ParseSaveVersion(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text has to be a number that fits an int: "12" gives 12, while "12a", " 3", the
    // empty text and an overflowing number give 0.
    return error == std::errc() && stop == end ? value : 0;
}

// --- the assistants' list as an object file -----------------------------------------------------

void ObjectFileCodec<AssistantList>::Write(const AssistantList& value, SaveWriter& writer) { PutList(writer, value); }

// Reads the same list body that a profile holds, with the handler registered for assistant
// records, so a change to their Layout changes the slot files too.
AssistantList ObjectFileCodec<AssistantList>::Read(SaveReader& reader) {
    return TakeList<std::shared_ptr<AssistantRecord>>(reader);
}

}  // namespace longhaul
