/*
 * Drives delivery zones by calling their trigger handlers and raising game events by hand, with no
 * physics step or frame run. The profile's current job decides which zone events come out, while
 * the markers, drop points and choice popup react to those events. Drop-point choices are stored
 * in the job, so later broadcasts depend on what earlier ones left there. The popup's choice
 * travels the same path: confirming it raises the job-state event that makes the destination show
 * a drop point.
 */
#include <gtest/gtest.h>

#include "support/GameFixture.h"
#include "game/core/GameTags.h"
#include "game/ui/DeliveryChoicePopup.h"
#include "game/world/JobLocation.h"
#include "game/world/JobPointMarker.h"
#include "game/world/ZoneMarkers.h"
#include "platform/math/Random.h"
#include "platform/physics/Collider.h"

namespace longhaul::test {
namespace {

// A pickup location (the depot) and a destination location (the near yard) with two drop points
// of kind 1 and one of kind 2, the four zone events counted, and the zone and drop-point markers
// placed in the scene.
class DeliveryZonesTest : public JobsTest {
protected:
    void SetUp() override {
        JobsTest::SetUp();
        zoneMarker = GameObject::Create("ZoneMarker")->AddComponent<ZoneMarker>();
        // The slot is filled by hand, so code that looks up the marker's instance gets this one.
        StaticInstanceSlot<ZoneMarker>() = zoneMarker;
        Ref<GameObject> dropMarkerObject = GameObject::Create("DropMarker");
        for (const char* look : {"Point", "Other"}) GameObject::Create(look)->transform()->SetParent(dropMarkerObject->transform());
        dropMarker = dropMarkerObject->AddComponent<DropPointMarker>();

        pickupZone = MakeZone("Depot", depot, {});
        // The order of the kinds fixes the indices the tests expect: kind 1 is at 0 and 2, kind 2
        // only at 1.
        destinationZone = MakeZone("YardNear", yardNear, {1, 2, 1});

        TruckEvents::AddOnPickupZoneEntered([this] { ++pickupEntered; });
        TruckEvents::AddOnPickupZoneExited([this] { ++pickupExited; });
        TruckEvents::AddOnDropoffZoneEntered([this] { ++dropoffEntered; });
        TruckEvents::AddOnDropoffZoneExited([this] { ++dropoffExited; });

        // The two colliders differ for the zones by the tag: only the truck's body carries the
        // player's.
        truckCollider = GameObject::Create("TruckBody")->AddComponent<BoxCollider>();
        truckCollider->gameObject()->SetTag(std::string(kPlayerTruckTag));
        otherCollider = GameObject::Create("Car")->AddComponent<BoxCollider>();
    }

    // Drop points stand at x = 0, 1, 2 and so on, so a marker's position tells which one it was
    // placed on. The point may be null, which gives a zone that cannot be located.
    Ref<DeliveryZone> MakeZone(const std::string& name, Ref<DeliveryPoint> point, std::vector<int> dropKinds) {
        Ref<GameObject> object = GameObject::Create(name);
        Ref<JobLocation> location = object->AddComponent<JobLocation>();
        location->point = point;
        for (size_t i = 0; i < dropKinds.size(); ++i) {
            Ref<JobPointMarker> drop = GameObject::Create(name + " drop " + std::to_string(i))->AddComponent<JobPointMarker>();
            drop->kind = dropKinds[i];
            drop->transform()->SetPosition(Vector3(static_cast<float>(i), 0.0f, 0.0f));
            location->dropPoints.push_back(drop);
        }
        Ref<DeliveryZone> zone = object->AddComponent<DeliveryZone>();
        zone->location = location;
        return zone;
    }

    // Puts a fresh depot-to-yard job into the profile without raising the job-changed event. Tests
    // that need the zones to hear of it raise that event themselves.
    std::shared_ptr<DeliveryJob> TakeJob(bool begun, bool coupled) {
        auto job = MakeOffer(depot, yardNear, timber);
        job->begun = begun;
        job->trailerAttached = coupled;
        profile->currentJob = job;
        return job;
    }

    Ref<JobLocation> destination() const { return destinationZone->location; }
    // Gives the index of the active drop point, or -1 when none is active. It also fails the test
    // if more than one is active, so each call checks that a previous choice was hidden.
    int ShownDropPoint() const {
        int shown = -1;
        const auto& drops = destination()->dropPoints;
        for (size_t i = 0; i < drops.size(); ++i) {
            if (drops[i]->gameObject()->activeSelf()) {
                EXPECT_EQ(shown, -1) << "two drop points shown";
                shown = static_cast<int>(i);
            }
        }
        return shown;
    }
    static void Broadcast(ParkingKind kind) { GameEvents::GetInstance()->RaiseOnJobStateChanged(kind); }

    Ref<ZoneMarker> zoneMarker;
    Ref<DropPointMarker> dropMarker;
    Ref<DeliveryZone> pickupZone, destinationZone;
    Ref<BoxCollider> truckCollider, otherCollider;
    int pickupEntered = 0, pickupExited = 0, dropoffEntered = 0, dropoffExited = 0;
};

TEST_F(DeliveryZonesTest, ZoneEventsFollowTheJobsProgress) {
    struct Case {
        const char* what;
        bool begun, coupled;
        bool atPickup;
        int pickupEntered, pickupExited, dropoffEntered, dropoffExited;
    };
    // The four numbers are the expected pickup entered, pickup exited, drop-off entered and
    // drop-off exited counts for one pass of the truck. Entering depends on the job's progress,
    // but leaving raises its event in every row: a begun job at the pickup gives 0 entered and 1
    // exited.
    const Case cases[] = {
        {"pickup of a job not begun", false, false, true, 1, 1, 0, 0},
        {"pickup of a begun job: exit still raised", true, false, true, 0, 1, 0, 0},
        {"destination before any coupling", true, false, false, 0, 0, 0, 1},
        {"destination with the trailer coupled", true, true, false, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The handlers from SetUp keep adding to the same counters, so each row starts them from
        // zero.
        pickupEntered = pickupExited = dropoffEntered = dropoffExited = 0;
        TakeJob(c.begun, c.coupled);
        Ref<DeliveryZone> zone = c.atPickup ? pickupZone : destinationZone;
        zone->OnTriggerEnter(truckCollider);
        EXPECT_TRUE(zone->playerInside);
        zone->OnTriggerExit(truckCollider);
        EXPECT_FALSE(zone->playerInside);
        EXPECT_EQ(pickupEntered, c.pickupEntered);
        EXPECT_EQ(pickupExited, c.pickupExited);
        EXPECT_EQ(dropoffEntered, c.dropoffEntered);
        EXPECT_EQ(dropoffExited, c.dropoffExited);
    }
}

TEST_F(DeliveryZonesTest, AnUntaggedColliderPassingThroughLeavesThePlayerInside) {
    TakeJob(false, false);
    pickupZone->OnTriggerEnter(otherCollider);
    EXPECT_FALSE(pickupZone->playerInside);
    // With no job the truck's entry only sets playerInside. The pickup-entered event has to wait
    // for a job.
    profile->currentJob = nullptr;
    pickupZone->OnTriggerEnter(truckCollider);
    pickupZone->OnTriggerExit(otherCollider);
    EXPECT_TRUE(pickupZone->playerInside) << "a car leaving is not the truck leaving";
    EXPECT_EQ(pickupExited, 0);
    // A job taken while the truck still stands inside raises pickup-entered at once.
    GameEvents::GetInstance()->RaiseOnCurrentJobChanged(TakeJob(false, false));
    // A count of exactly 1 also shows that neither the car's entry nor the truck's entry without a
    // job raised the event.
    EXPECT_EQ(pickupEntered, 1);
}

TEST_F(DeliveryZonesTest, ActivatingAJobWhileInsideItsPickupRaisesEnteredAtOnceAndShowsTheMarker) {
    profile->currentJob = nullptr;
    pickupZone->OnTriggerEnter(truckCollider);
    EXPECT_EQ(pickupEntered, 0);
    // Hidden first, so that finding it active below proves the job change showed it.
    zoneMarker->Hide();
    auto job = TakeJob(false, false);
    GameEvents::GetInstance()->RaiseOnCurrentJobChanged(job);
    EXPECT_EQ(pickupEntered, 1);
    EXPECT_TRUE(zoneMarker->gameObject()->activeSelf());
    // The point's stored position goes through WorldManager::ToLocal before it can be compared
    // with a transform's position.
    EXPECT_EQ(zoneMarker->transform()->position(), WorldManager::ToLocal(depot->markerPosition));
    // The marker follows the job's stages: at the depot while the job is new, hidden once it
    // starts, and at the destination's yard once the trailer is attached.
    TruckEvents::GetInstance()->RaiseOnJobStarted();
    EXPECT_FALSE(zoneMarker->gameObject()->activeSelf());
    TruckEvents::GetInstance()->RaiseOnTrailerAttached();
    EXPECT_TRUE(zoneMarker->gameObject()->activeSelf());
    EXPECT_EQ(zoneMarker->transform()->position(), WorldManager::ToLocal(yardNear->markerPosition));
}

TEST_F(DeliveryZonesTest, AZoneWithoutPointLogsItsNameWhenTheJobChanges) {
    Ref<DeliveryZone> lost = MakeZone("Nowhere", Ref<DeliveryPoint>(), {});
    GameEvents::GetInstance()->RaiseOnCurrentJobChanged(TakeJob(false, false));
    // The depot and near yard zones hear the same event but have points, so only the new zone's
    // name is looked for, and it must be logged once.
    EXPECT_EQ(CountLog(LogType::Error, "Nowhere"), 1);
}

TEST_F(DeliveryZonesTest, ChoosingAKindShowsOneDropPointOfItAndTheSameOneAgain) {
    auto job = TakeJob(true, true);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        destination()->ResetDropPoints();
        // Clears the stored choice, so that each round's first broadcast has to pick anew.
        job->dropPointIndex = -1;
        Random::InitState(round);
        Broadcast(ParkingKind::SpotKind1);
        const int first = ShownDropPoint();
        ASSERT_TRUE(first == 0 || first == 2);
        EXPECT_EQ(job->dropPointIndex, first);
        EXPECT_TRUE(dropMarker->gameObject()->activeSelf());
        EXPECT_EQ(dropMarker->transform()->position(), destination()->dropPoints[static_cast<size_t>(first)]->transform()->position());
        // A different seed for the second broadcast: the same drop point must come back from the
        // index kept in the job, not from repeating the random draw.
        Random::InitState(round + 100);
        Broadcast(ParkingKind::SpotKind1);
        EXPECT_EQ(ShownDropPoint(), first);
        EXPECT_EQ(job->dropPointIndex, first);
    }
    // Only index 1 has kind 2, so the result needs no seed. The stored index of kind 1 must give
    // way to it.
    Broadcast(ParkingKind::SpotKind2);
    EXPECT_EQ(ShownDropPoint(), 1);
    EXPECT_EQ(job->dropPointIndex, 1);
}

TEST_F(DeliveryZonesTest, AKindWithoutDropPointsShowsNoneAndKeepsTheIndex) {
    auto job = TakeJob(true, true);
    // Dropping the last and the first leaves just the kind 2 point, which moves from index 1 to
    // index 0.
    destination()->dropPoints.pop_back();
    destination()->dropPoints.erase(destination()->dropPoints.begin());
    // An index outside the one-element list, so it can only still be 7 afterwards if the broadcast
    // left it alone.
    job->dropPointIndex = 7;
    Broadcast(ParkingKind::SpotKind1);
    EXPECT_EQ(ShownDropPoint(), -1);
    EXPECT_EQ(job->dropPointIndex, 7);
    Broadcast(ParkingKind::SpotKind2);
    EXPECT_EQ(ShownDropPoint(), 0);
    EXPECT_EQ(job->dropPointIndex, 0);
    // The end-job request resets the location.
    GameEvents::GetInstance()->RaiseOnActiveTruckChanged(false);
    EXPECT_EQ(ShownDropPoint(), -1);
    EXPECT_EQ(destination()->shownKind, 0);
}

TEST_F(DeliveryZonesTest, ThePopupMapsTogglesToChoicesAndChoiceZeroAlsoRequestsTheSummary) {
    Ref<GameObject> popupObject = GameObject::Create("Popup");
    // Kept inactive until all three toggles are in the list, so activation finds them there and
    // can switch on the first.
    popupObject->SetActive(false);
    Ref<DeliveryChoicePopup> popup = popupObject->AddComponent<DeliveryChoicePopup>();
    for (int i = 0; i < 3; ++i) popup->choiceToggles.push_back(GameObject::Create("Toggle")->AddComponent<Toggle>());
    popupObject->SetActive(true);
    EXPECT_EQ(popup->choice, 2);
    EXPECT_TRUE(popup->choiceToggles[0]->isOn());

    // Pairs of toggle index and resulting choice. Only the middle toggle has the same number as
    // its choice; the outer two are swapped, 0 giving 2 and 2 giving 0.
    const std::pair<int, int> toggleToChoice[] = {{1, 1}, {0, 2}, {2, 0}};
    for (auto [toggle, choice] : toggleToChoice) {
        popup->SelectChoice(toggle);
        EXPECT_EQ(popup->choice, choice) << "toggle " << toggle;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(popup->choiceToggles[static_cast<size_t>(i)]->isOn(), i == toggle);
    }

    std::vector<int> states, relocations;
    GameEvents::AddOnJobStateChanged([&](ParkingKind k) { states.push_back(static_cast<int>(k)); });
    GameEvents::AddOnRelocateRequested([&](ParkingKind k) { relocations.push_back(static_cast<int>(k)); });
    TakeJob(true, true);
    popup->Show();
    // Toggle 1 is choice 1, so confirming raises state 1 and no relocation. The destination hears
    // that state too and shows one of its kind 1 drop points.
    popup->SelectChoice(1);
    popup->Confirm();
    EXPECT_FALSE(popup->IsShown());
    EXPECT_EQ(states, std::vector<int>{1});
    EXPECT_TRUE(relocations.empty());
    EXPECT_GE(ShownDropPoint(), 0);

    popupObject->SetActive(true);
    popup->Show();
    EXPECT_EQ(popup->choice, 1) << "the chosen state comes back";
    // Toggle 2 is choice 0, the one that raises a relocation request besides its state. The states
    // list still holds the 1 from the first confirmation.
    popup->SelectChoice(2);
    popup->Confirm();
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
    EXPECT_EQ(relocations, std::vector<int>{0});
}

TEST_F(DeliveryZonesTest, ThePopupOpensOnTheDropoffAndClosesOnLeaving) {
    Ref<DeliveryChoicePopup> popup = GameObject::Create("Popup")->AddComponent<DeliveryChoicePopup>();
    // With a panel as its child, the popup can hide what is seen while its own object remains
    // active to hear the next zone event.
    popup->panel = GameObject::Create("Panel");
    popup->panel->transform()->SetParent(popup->transform());
    // Starts hidden, so being shown below can only come from the truck entering the drop-off.
    popup->Hide();
    // The trailer has to be coupled: without it, entering the destination raises no drop-off event
    // for the popup to open on.
    TakeJob(true, true);
    destinationZone->OnTriggerEnter(truckCollider);
    EXPECT_TRUE(popup->IsShown());
    destinationZone->OnTriggerExit(truckCollider);
    EXPECT_FALSE(popup->IsShown());
    EXPECT_TRUE(popup->gameObject()->activeSelf()) << "the listening object stays active";
}

TEST_F(DeliveryZonesTest, TheTrailerMarkerStandsAboveAndHidesOnCoupling) {
    Ref<TrailerMarker> marker = GameObject::Create("TrailerMarker")->AddComponent<TrailerMarker>();
    marker->PlaceAbove(1.0f, 2.0f, 3.0f);
    // The marker is lifted by 5.12 over the given height, so 2 becomes 7.12, while x and z are
    // kept.
    EXPECT_EQ(marker->transform()->position(), Vector3(1.0f, 2.0f + 5.12f, 3.0f));
    // The test fills no instance slot here, unlike SetUp for the zone marker, so this marker has
    // to be found without that help.
    EXPECT_EQ(TrailerMarker::GetInstance(), marker);
    TruckEvents::GetInstance()->RaiseOnTrailerAttached();
    EXPECT_FALSE(marker->gameObject()->activeSelf());
}

}  // namespace
}  // namespace longhaul::test
