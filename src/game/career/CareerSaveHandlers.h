#pragma once
// The save handlers of the career records. They fix the saved layout of a career: each record is
// its fields one after another, in a fixed order, with no names or tags between them, and nested
// records are written by their own handlers. A profile file holds one PlayerProfile; everything
// else of the career is nested inside it.
//
// Fields naming a data asset (cargo, delivery points, part and truck definitions) are saved as
// the asset's name, the empty text for none, and loaded again from a fixed resource folder; a
// name that matches nothing any more leaves the field empty. Part names are first looked up
// among the slots of the truck being read, as part files of different trucks share names.
//
// ProvideCareerSaveHandlers (run by RegisterCareerTypes) fills their slots of the save type table.
#include <cstddef>
#include <memory>
#include <string_view>

#include "game/career/AssistantRecord.h"
#include "game/career/DeliveryJob.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/career/TruckPartRecord.h"
#include "game/career/ShownHintsRecord.h"
#include "game/career/TruckRecord.h"
#include "game/save/SaveFormatException.h"
#include "game/save/SaveTypeHandler.h"
#include "game/save/SaveTypeRegistry.h"

namespace longhaul {

// The career records' rows in the save type table's game record range, in table order (the
// order is part of the save format).
namespace CareerSaveSlot {
inline constexpr SaveHandlerSlot AssistantRecord = GameRecordSlot(0);
inline constexpr SaveHandlerSlot DeliveryJob = GameRecordSlot(1);
inline constexpr SaveHandlerSlot TruckPartRecord = GameRecordSlot(2);
inline constexpr SaveHandlerSlot PlayerStats = GameRecordSlot(3);
inline constexpr SaveHandlerSlot TruckRecord = GameRecordSlot(4);
inline constexpr SaveHandlerSlot PlayerProfile = GameRecordSlot(5);
inline constexpr SaveHandlerSlot ShownHintsRecord = GameRecordSlot(6);
static_assert(ShownHintsRecord == SaveHandlerSlot::GameRecordLast, "every row of the range is the career's");
}  // namespace CareerSaveSlot

// The resource folders of the assets the records name.
struct CareerAssetFolders {
    static constexpr std::string_view kCargo = "definitions/cargo";
    static constexpr std::string_view kDeliveryPoints = "definitions/points";
    static constexpr std::string_view kParts = "definitions/parts";
    static constexpr std::string_view kTrucks = "definitions/trucks";
};

// Longest asset name a save may hold.
inline constexpr std::size_t kMaxSavedAssetNameLength = 256;

// Base of the record handlers: no key byte, the type hash of the record's type name.
template <class R>
class CareerRecordSaveHandler : public TypedSaveHandler<std::shared_ptr<R>> {
public:
    using Record = std::shared_ptr<R>;

    // Writes the fields in saved order. Some handlers first complete the record (see each one).
    void Write(R& record, SaveWriter& writer) const { WriteFields(record, writer); }
    // Reads the fields in the same order into an existing record.
    void Read(SaveReader& reader, R& record) const { ReadFields(reader, record); }
    // A record from the parameterless constructor with the fields read into it.
    Record Create(SaveReader& reader) const {
        auto record = std::make_shared<R>();
        ReadFields(reader, *record);
        return record;
    }
    using TypedSaveHandler<Record>::Read;
    using TypedSaveHandler<Record>::Write;

    // A null record throws SaveException: writing nothing would break the enclosing layout.
    void WriteTyped(const Record& value, SaveWriter& writer) const final {
        if (!value) throw SaveException("A missing " + this->typeName() + " record cannot be saved");
        WriteFields(*value, writer);
    }
    Record ReadTyped(SaveReader& reader) const final { return Create(reader); }
    void ReadIntoTyped(SaveReader& reader, Record& target) const final {
        if (!target) target = std::make_shared<R>();
        ReadFields(reader, *target);
    }

protected:
    CareerRecordSaveHandler() : TypedSaveHandler<Record>(SaveTypeHandler::kNoKey) {}

    virtual void WriteFields(R& record, SaveWriter& writer) const = 0;
    virtual void ReadFields(SaveReader& reader, R& record) const = 0;
};

// id, name, namedByPlayer, socialId (the empty text for none, and back), sharePercent, job, state,
// dueTime, fatigue, truckIndex. A record without a job gets an empty one before writing, and
// keeps it. cityIndex is not saved.
class AssistantRecordSaveHandler final : public CareerRecordSaveHandler<AssistantRecord> {
protected:
    void WriteFields(AssistantRecord& record, SaveWriter& writer) const override;
    void ReadFields(SaveReader& reader, AssistantRecord& record) const override;
};

// offerExpiry, deadline, pay, cargo, entryIndex, trailerVariant, cargoVariant, distance,
// destination, retained, assistantTaken, startTime, pickup, spawnPosition, spawnRotation,
// cargoDamage, trailerAttached, begun, truckIndex, deliveryState, dropPointIndex, trackedMinimum,
// penalised. profileId and isTutorial are not saved.
class DeliveryJobSaveHandler final : public CareerRecordSaveHandler<DeliveryJob> {
protected:
    void WriteFields(DeliveryJob& job, SaveWriter& writer) const override;
    void ReadFields(SaveReader& reader, DeliveryJob& job) const override;
};

// The placed base (position, rotation, children), installed, definition, savedColours,
// savedMode. The preview colours and mode are not saved.
class TruckPartRecordSaveHandler final : public CareerRecordSaveHandler<TruckPartRecord> {
protected:
    void WriteFields(TruckPartRecord& part, SaveWriter& writer) const override;
    void ReadFields(SaveReader& reader, TruckPartRecord& part) const override;
};

// money, secondCurrency, meterA, lastSaveSeconds, clock, selectedTruckIndex, skillPoints,
// experience, meterB. The meter maxima are not saved.
class PlayerStatsSaveHandler final : public CareerRecordSaveHandler<PlayerStats> {
protected:
    void WriteFields(PlayerStats& stats, SaveWriter& writer) const override;
    void ReadFields(SaveReader& reader, PlayerStats& stats) const override;
};

// fuel, the placed base, damage, the six cached parameters (top speed, fuel capacity, engine
// power, 3, 5, 4), available, thumbnail, definition, parts. A truck without a thumbnail is
// written with a blank one; a loaded thumbnail is a new texture without mip-maps.
class TruckRecordSaveHandler final : public CareerRecordSaveHandler<TruckRecord> {
protected:
    void WriteFields(TruckRecord& truck, SaveWriter& writer) const override;
    void ReadFields(SaveReader& reader, TruckRecord& truck) const override;
};

// id, saveCount, saveVersion, name, extraText, extraKind, stats, trucks, assistants, skillLevels,
// saveOrigin, lastSaveTime, currentJob, shownHints. Writing first sets saveVersion to the
// configured save version and creates the stats, job and hints when missing. Reading replaces
// the skill levels by exactly the saved ones, and reads the hints only when saveVersion is a
// non-zero number (an empty record otherwise).
class PlayerProfileSaveHandler final : public CareerRecordSaveHandler<PlayerProfile> {
public:
    // saveVersion as a decimal int32; 0 when it is not one.
    static int ParseSaveVersion(std::string_view text);

protected:
    void WriteFields(PlayerProfile& profile, SaveWriter& writer) const override;
    void ReadFields(SaveReader& reader, PlayerProfile& profile) const override;
};

// The shown page ids, as a list of text.
class ShownHintsRecordSaveHandler final : public CareerRecordSaveHandler<ShownHintsRecord> {
protected:
    void WriteFields(ShownHintsRecord& hints, SaveWriter& writer) const override;
    void ReadFields(SaveReader& reader, ShownHintsRecord& hints) const override;
};

}  // namespace longhaul
