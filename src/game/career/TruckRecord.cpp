/*
 * Keeps the state of one owned truck: its fuel, thumbnail, parts and cached parameters. The cached
 * values are copies taken when RefreshCachedParameters runs, and ApplySpeedLimiter then adjusts
 * the cached top speed, so it belongs after the refresh. The questions about body variant and
 * gearbox go through FirstInstalledOfKind, which ignores parts that are not installed.
 * CanBeSelected checks the truck against the profile's current job.
 */
#include "game/career/TruckRecord.h"

#include <algorithm>
#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "platform/io/NumberFormat.h"

namespace longhaul {
namespace {

Ref<Texture2D> NewThumbnail() {
    return Object::Create<Texture2D>(TruckRecord::kThumbnailWidth, TruckRecord::kThumbnailHeight, TextureFormat::RGBA32, false);
}

}  // namespace

TruckRecord::TruckRecord(Ref<TruckDefinition> truckDefinition) : definition(std::move(truckDefinition)) {
    thumbnail = NewThumbnail();
    Own(thumbnail);
    // The starting fuel is the definition's base capacity, without any contribution from parts;
    // without a definition the tank starts empty.
    fuel = definition ? definition->fuelCapacity : 0.0f;
}

Ref<Sprite> TruckRecord::GetThumbnailSprite() {
    // A record without a thumbnail gets a new one here, because the rectangle below reads the
    // texture's size.
    if (!thumbnail) {
        thumbnail = NewThumbnail();
        Own(thumbnail);
    }
    const Rect whole(0.0f, 0.0f, static_cast<float>(thumbnail->width()), static_cast<float>(thumbnail->height()));
    // Each call creates a new sprite over the whole thumbnail and replaces the stored one.
    sprite = Object::Create<Sprite>(thumbnail, whole, Vector2(0.5f, 0.5f), 100.0f);
    Own(sprite);
    return sprite;
}

float TruckRecord::GetBaseParameter(TruckParameter parameter) const {
    return definition ? definition->GetBaseParameter(parameter) : 0.0f;
}

float TruckRecord::GetPartsContribution(TruckParameter parameter) const {
    float sum = 0.0f;
    for (const auto& part : parts) {
        // Parts that are owned but not installed add nothing. Two installed parts worth 10 and 5
        // beside an uninstalled one worth 20 give 15.
        if (part && part->installed && part->definition) sum += part->definition->GetValue(parameter);
    }
    return sum;
}

void TruckRecord::RefreshCachedParameters() {
    // Taken without looking at IsSpeedLimited, so a refresh overwrites a limited top speed until
    // ApplySpeedLimiter runs again.
    cachedTopSpeed = GetParameter(TruckParameter::TopSpeed);
    cachedFuelCapacity = GetParameter(TruckParameter::FuelCapacity);
    cachedEnginePower = GetParameter(TruckParameter::EnginePower);
    cachedParameter3 = GetParameter(TruckParameter::Parameter3);
    cachedParameter5 = GetParameter(TruckParameter::Parameter5);
    cachedParameter4 = GetParameter(TruckParameter::Parameter4);
}

void TruckRecord::ApplySpeedLimiter() {
    // Computed afresh instead of from the cached value, so repeated calls do not build on each
    // other and the normal top speed comes back once the limit no longer applies.
    cachedTopSpeed = IsSpeedLimited() ? kLimitedTopSpeed : GetParameter(TruckParameter::TopSpeed);
}

// The first match in list order wins. The result is a non-owning pointer to a record held by the
// parts list, and its definition and slot are non-null, which is why callers read the definition
// unchecked.
const TruckPartRecord* TruckRecord::FirstInstalledOfKind(PartKind kind) const {
    for (const auto& part : parts) {
        if (part && part->installed && part->definition && part->definition->slot &&
            part->definition->slot->kind == kind) {
            return part.get();
        }
    }
    return nullptr;
}

bool TruckRecord::IsVariantInstalled() const {
    if (parts.empty()) {
        Debug::LogError("TruckRecord.IsVariantInstalled: the truck " + (definition ? definition->displayName : std::string()) +
                        " has no part records");
        return false;
    }
    const TruckPartRecord* part = FirstInstalledOfKind(PartKind::BodyVariant);
    // With no installed body variant the answer is false without a log entry, unlike in
    // HasPartOfKind.
    return part && part->definition->IndexInSlot() == 1;
}

bool TruckRecord::HasPartOfKind() const {
    const std::string name = definition ? definition->displayName : std::string();
    // Checked separately so that the log can tell a truck with nothing installed from one that
    // lacks only a body variant.
    const bool anyInstalled =
        std::any_of(parts.begin(), parts.end(), [](const auto& part) { return part && part->installed; });
    if (!anyInstalled) {
        Debug::LogError("TruckRecord.HasPartOfKind: the truck " + name + " has no installed part");
        return false;
    }
    const TruckPartRecord* part = FirstInstalledOfKind(PartKind::BodyVariant);
    if (!part) {
        Debug::LogError("TruckRecord.HasPartOfKind: the truck " + name + " has no installed body-variant part");
        return false;
    }
    // The answer depends on which variant is installed: a body-variant part at any index other
    // than 1 also gives false.
    return part->definition->IndexInSlot() == 1;
}

int TruckRecord::GetGearboxMode() const {
    const TruckPartRecord* part = FirstInstalledOfKind(PartKind::GearboxMode);
    // A negative index is raised to 0, so it reads the same as having no gearbox part: -1 gives 0,
    // while 2 stays 2.
    return part ? std::max(0, part->definition->IndexInSlot()) : 0;
}

int TruckRecord::GetPowerParameter(int partKind) const {
    // Only 0 is answered; any other value logs a warning and returns 0, which callers cannot tell
    // from a gearbox mode of 0.
    if (partKind == 0) return GetGearboxMode();
    Debug::LogWarning("TruckRecord.GetPowerParameter: part kind " + engine::NumberFormat::Shortest(partKind) +
                      " has no value; 0 is used");
    return 0;
}

bool TruckRecord::CanBeSelected() const {
    CareerState* manager = RequireCareerState("TruckRecord.CanBeSelected");
    if (!manager || !manager->profile) return true;
    const auto& job = manager->profile->currentJob;
    // A job restricts the choice only once it has begun and has cargo.
    if (!job || !job->cargo || !job->begun) return true;
    // The job refers to its truck by index, so this record is turned into its index first. If the
    // job runs with truck 2 and this is truck 0, the change is refused.
    if (job->truckIndex == manager->IndexOfTruckRecord(this)) return true;
    Debug::Log("The truck cannot be changed while the current job runs with another truck");
    return false;
}

ENGINE_REFLECT_DEFINE_CLASS(TruckRecord, "TruckRecord", Base<PlacedRecord>(), Field("definition", &TruckRecord::definition),
                            Field("damage", &TruckRecord::damage), Field("cachedTopSpeed", &TruckRecord::cachedTopSpeed),
                            Field("cachedFuelCapacity", &TruckRecord::cachedFuelCapacity),
                            Field("cachedEnginePower", &TruckRecord::cachedEnginePower),
                            Field("cachedParameter3", &TruckRecord::cachedParameter3),
                            Field("cachedParameter5", &TruckRecord::cachedParameter5),
                            Field("cachedParameter4", &TruckRecord::cachedParameter4),
                            Field("available", &TruckRecord::available), Field("thumbnail", &TruckRecord::thumbnail),
                            Field("sprite", &TruckRecord::sprite), Field("parts", &TruckRecord::parts),
                            Field("fuel", &TruckRecord::fuel), Field("condition", &TruckRecord::condition));

}  // namespace longhaul
