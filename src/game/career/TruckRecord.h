#pragma once
// One owned truck: its definition, damage, cached parameter values, availability, thumbnail, fuel
// and owned parts. A parameter is the definition's base value plus the values of the installed
// parts; a truck is limited to 90 km/h unless its parameter 6 is exactly 1.
#include <memory>
#include <vector>

#include "game/Platform.h"
#include "game/career/PlacedRecord.h"
#include "game/career/TruckDefinition.h"
#include "game/career/TruckPartRecord.h"
#include "platform/assets/Sprite.h"
#include "platform/assets/Texture2D.h"
#include "platform/core/OwnedObjects.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class TruckRecord : public PlacedRecord {
public:
    static constexpr int kThumbnailWidth = 256;
    static constexpr int kThumbnailHeight = 128;
    // km/h of a truck whose speed limiter is on.
    static constexpr float kLimitedTopSpeed = 90.0f;
    // The condition of a truck as new, in percent.
    static constexpr float kNewCondition = 100.0f;

    // The loader's constructor: available, no parts, everything else empty.
    TruckRecord() = default;
    // A truck of the definition with a blank thumbnail and a full tank. The cached parameters
    // stay 0 until RefreshCachedParameters.
    explicit TruckRecord(Ref<TruckDefinition> definition);

    // Saved fields in order.
    Ref<TruckDefinition> definition;
    int damage = 0;  // whole percent
    float cachedTopSpeed = 0.0f;
    float cachedFuelCapacity = 0.0f;
    float cachedEnginePower = 0.0f;
    float cachedParameter3 = 0.0f;
    float cachedParameter5 = 0.0f;
    float cachedParameter4 = 0.0f;
    bool available = true;  // cleared while an assistant drives it
    Ref<Texture2D> thumbnail;
    Ref<Sprite> sprite;  // the last sprite built from the thumbnail
    std::vector<std::shared_ptr<TruckPartRecord>> parts;
    float fuel = 0.0f;  // litres
    // How well the truck holds up, in percent (100 as new); below 100 every impact does more
    // damage. Saved by the save store in an entry of its own beside the profile while some truck
    // is below 100; a truck of a file without that entry is as new.
    float condition = kNewCondition;

    void SetDefinition(Ref<TruckDefinition> value) { definition = std::move(value); }
    const Ref<TruckDefinition>& GetDefinition() const { return definition; }
    void SetFuel(float value) { fuel = value; }
    float GetFuel() const { return fuel; }
    // The fuel level under the name the fuel tanks use.
    void SetResourceLevel(float value) { SetFuel(value); }
    float GetResourceLevel() const { return GetFuel(); }

    // The record destroys, when it goes away, the textures and sprites it made itself or was
    // given (a loaded thumbnail); a shared asset assigned to `thumbnail` stays. A copy of the
    // record owns none of them.
    void Own(const Ref<Object>& object) { owned_.Add(object); }

    // A new sprite over the whole thumbnail (a blank one is made when there is none); kept as
    // `sprite`.
    Ref<Sprite> GetThumbnailSprite();

    // Parameter values; 0 without a definition.
    float GetBaseParameter(TruckParameter parameter) const;
    float GetParameter(TruckParameter parameter) const { return GetBaseParameter(parameter) + GetPartsContribution(parameter); }
    // The sum over the installed parts.
    float GetPartsContribution(TruckParameter parameter) const;

    // Caches parameters 0, 1, 2, 3, 5 and 4.
    void RefreshCachedParameters();
    // cachedTopSpeed = parameter 0 when parameter 6 is exactly 1, else 90.
    void ApplySpeedLimiter();
    bool IsSpeedLimited() const { return GetParameter(TruckParameter::SpeedLimiterOff) != 1.0f; }
    // True when the first installed body-variant part is its slot's entry 1. Without any part
    // record it logs an error and answers false.
    bool IsVariantInstalled() const;
    // Whether the alternative body is fitted: the first installed body-variant part is its slot's
    // entry 1. With no installed part, or none of that kind, it logs an error and answers false.
    bool HasPartOfKind() const;
    // The slot index of the first installed gearbox-mode part; 0 when none is installed.
    int GetGearboxMode() const;
    // 0 automatic gearbox, 1 manual gearbox with automatic clutch, else fully manual.
    int GetTransmissionType() const { return GetGearboxMode(); }
    // The per-kind value of the installed part of that kind. Only kind 0, the transmission
    // (the gearbox mode above: 0 automatic, other values manual), has one; any other kind logs a
    // line and answers 0.
    int GetPowerParameter(int partKind) const;
    float GetParameter7Ratio() const { return GetParameter(TruckParameter::Parameter7) / 100.0f; }
    // Whether the player may switch to this truck: always, unless the current job has begun
    // with another truck (then an informational line is logged).
    bool CanBeSelected() const;

private:
    // The first installed record whose slot is of that kind.
    const TruckPartRecord* FirstInstalledOfKind(PartKind kind) const;

    OwnedObjects owned_;
};

ENGINE_REFLECT_DECLARE_CLASS(TruckRecord);

}  // namespace longhaul
