#pragma once
// One delivery: a cargo carried in a trailer from a pickup point to a destination point for a pay,
// within a deadline on the game clock. The same record is a point's job offer, the profile's
// current job (the very offer object, not a copy) and an assistant's job. Game time ("now") is the
// profile's career clock plus GameConfig::clockStartOffset.
#include <memory>
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "game/career/CargoDefinition.h"
#include "game/career/DeliveryPoint.h"
#include "game/events/GameEvents.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class DeliveryJob : public std::enable_shared_from_this<DeliveryJob> {
public:
    static constexpr float kCancellationFeeFactor = 1.5f;
    static constexpr std::string_view kTrackedMinimumLogLine = "Tracked the truck's lowest parameter 7 ratio";

    // Fields in declaration order; an empty job is one with every field at these defaults.
    int offerExpiry = 0;  // game time after which an offer not begun lapses
    int deadline = 0;     // game time the delivery is due
    int pay = 0;
    Ref<CargoDefinition> cargo;
    int entryIndex = 0;  // into cargo->entries
    int trailerVariant = -1;
    int cargoVariant = -1;
    Ref<DeliveryPoint> pickup;
    Ref<DeliveryPoint> destination;
    int distance = 0;  // scaled road distance
    bool retained = false;
    bool assistantTaken = false;
    int startTime = 0;  // game time written by Begin
    Vector3 spawnPosition;  // absolute
    Quaternion spawnRotation{0.0f, 0.0f, 0.0f, 0.0f};
    int cargoDamage = 0;  // percent
    bool trailerAttached = false;
    bool begun = false;
    std::string profileId;  // the profile the offer was made for; not saved
    int truckIndex = -1;    // the truck used, in the profile's truck list
    bool isTutorial = false;  // not saved
    ParkingKind deliveryState = ParkingKind::NoSpot;
    int dropPointIndex = -1;
    float trackedMinimum = 100.0f;
    bool penalised = false;

    // --- second names of three fields. Code reads and writes the fields. ----------------------
    int& offerDeadline() { return offerExpiry; }
    int offerDeadline() const { return offerExpiry; }
    bool& trailerCoupled() { return trailerAttached; }
    bool trailerCoupled() const { return trailerAttached; }
    ParkingKind& state() { return deliveryState; }
    ParkingKind state() const { return deliveryState; }

    // True for no job, or one without a pickup, a destination or a cargo (destroyed assets
    // count as absent).
    static bool IsEmpty(const DeliveryJob* job);
    static bool IsEmpty(const std::shared_ptr<DeliveryJob>& job) { return IsEmpty(job.get()); }

    // The cargo entry at entryIndex, the first entry when that index is outside the list, none
    // without entries.
    std::shared_ptr<CargoEntry> GetSelectedEntry() const;
    // truncate(pay x 1.5) in single precision.
    int GetCancellationFee() const;
    // True when a skill of the cargo has level 0, or when the distance is above the game
    // manager's long-distance threshold and the long-distance skill has level 0.
    bool IsLocked() const;
    // Makes this job the current profile's current job: takes the selected truck and announces
    // the job (GameEvents::OnCurrentJobChanged), on which both route markers show and move to
    // the job's points and the tutorial manager starts the first tutorial. Does not save.
    void Activate();
    // Begins the job at the pickup: the first call marks it begun with the selected truck and
    // saves; every call writes the start time, raises the job-started event and removes the job
    // from its pickup's offers.
    void Begin();
    // Removes this job object from its pickup point's offers.
    void RemoveFromOffers();
    // Once the trailer is coupled, keeps the lowest parameter 7 ratio of the truck in use.
    void TrackMinimumParameter();
    // A copy with the delivery choice, drop point, tracked minimum and penalty at their defaults.
    std::shared_ptr<DeliveryJob> CloneOffer() const;
    // The trailer's spawn pose: the pickup's parking pose moved and turned by the selected entry's
    // trailer definition, or the parking pose itself without one.
    void ComputeSpawnPose();
};

ENGINE_REFLECT_DECLARE_CLASS(DeliveryJob);

}  // namespace longhaul
