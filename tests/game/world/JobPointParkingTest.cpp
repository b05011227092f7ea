// A job point counts the truck's tagged ground probes: six inside with the entering one aligned
// with the spot park the truck there; any tagged probe leaving ends it.
#include <gtest/gtest.h>

#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/world/JobPointMarker.h"
#include "game/world/RaycastProbe.h"
#include "game/world/ZoneMarkers.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// Calls the trigger methods by hand, so the order and number of the probes are exact and no
// physics step is involved, except in the last test, which casts against a real collider.
class JobPointParkingTest : public JobsTest {
protected:
    void SetUp() override {
        JobsTest::SetUp();
        Ref<GameObject> markerObject = GameObject::Create("DropMarker");
        // The order counts: child 0 is the look for a parked truck and child 1 the other one, and
        // pointLook reads child 0.
        for (const char* look : {"Point", "Other"}) GameObject::Create(look)->transform()->SetParent(markerObject->transform());
        marker = markerObject->AddComponent<DropPointMarker>();
        point = GameObject::Create("Spot")->AddComponent<JobPointMarker>();
        point->kind = 2;
        point->Activate();  // the marker on the spot, in its other look
        GameEvents::AddOnParkingZoneEntered([this](ParkingKind k) { entered.push_back(int(k)); });
        GameEvents::AddOnParkingZoneLeft([this] { ++left; });
    }
    // A wheel probe: a tagged collider with its probe, heading `yaw` degrees from the spot.
    Ref<Collider> Probe(float yaw, bool tagged = true) {
        // The spot is not rotated, so the yaw is also the angle between probe and spot. Only the
        // tag decides whether the point counts the collider.
        Ref<GameObject> object = GameObject::Create("Probe");
        if (tagged) object->SetTag(std::string(RaycastProbe::kTag));
        object->transform()->SetEulerAngles({0, yaw, 0});
        object->AddComponent<RaycastProbe>();
        return object->AddComponent<SphereCollider>();
    }
    bool pointLook() const { return marker->transform()->GetChild(0)->gameObject()->activeSelf(); }

    Ref<DropPointMarker> marker;
    Ref<JobPointMarker> point;
    std::vector<int> entered;
    int left = 0;
};

TEST_F(JobPointParkingTest, TheSixthAlignedProbeParksAndFiveNever) {
    std::vector<Ref<Collider>> probes;
    for (int i = 0; i < 5; ++i) {
        probes.push_back(Probe(10.0f));
        point->OnTriggerEnter(probes.back());
    }
    EXPECT_EQ(point->contactCount, 5);
    EXPECT_TRUE(entered.empty());
    // A probe already in the list must not be added again, or five wheels could reach six by
    // touching the zone twice.
    point->OnTriggerEnter(probes[0]);
    EXPECT_EQ(point->contactCount, 5) << "the same probe twice counts once";
    EXPECT_TRUE(entered.empty());
    probes.push_back(Probe(10.0f));
    point->OnTriggerEnter(probes.back());
    EXPECT_EQ(point->contactCount, 6);
    EXPECT_EQ(entered, std::vector<int>{2}) << "the zone id";
    EXPECT_TRUE(pointLook());
    // The angle of the probe that entered last, in degrees from the spot.
    EXPECT_NEAR(point->lastAngle, 10.0f, 1e-3f);
    EXPECT_EQ(point->zoneId(), point->kind);
}

TEST_F(JobPointParkingTest, AWrongWayTruckParksOnlyWhenAnAlignedProbeEnters) {
    // Six are inside, but each is turned 170 degrees, so the count alone does not park the truck.
    // The seventh, at 5 degrees, is enough although the other six still point the wrong way: only
    // the entering probe's angle is tested.
    for (int i = 0; i < 6; ++i) point->OnTriggerEnter(Probe(170.0f));
    EXPECT_TRUE(entered.empty());
    EXPECT_NEAR(point->lastAngle, 170.0f, 1e-3f);
    EXPECT_FALSE(pointLook());
    point->OnTriggerEnter(Probe(5.0f));
    EXPECT_EQ(entered.size(), 1u) << "checked again when another probe enters";
}

TEST_F(JobPointParkingTest, AnyTaggedProbeLeavingEndsTheParkingAndUntaggedCollidersChangeNothing) {
    std::vector<Ref<Collider>> probes;
    // Seven probes, one more than needed, so that after one has left the count is still six and
    // the end of parking cannot come from the count.
    for (int i = 0; i < 7; ++i) {
        probes.push_back(Probe(0.0f));
        point->OnTriggerEnter(probes.back());
    }
    ASSERT_TRUE(pointLook());
    Ref<Collider> stranger = Probe(0.0f, false);
    point->OnTriggerEnter(stranger);
    point->OnTriggerExit(stranger);
    EXPECT_EQ(point->contactCount, 7);
    EXPECT_EQ(left, 0);
    point->OnTriggerExit(probes[0]);
    EXPECT_EQ(point->contactCount, 6);
    EXPECT_EQ(left, 1) << "also with six still inside";
    EXPECT_FALSE(pointLook());

    // A probe destroyed inside leaves the list at the next change.
    Object::DestroyImmediate(probes[1]->gameObject());
    // An empty collider is no tagged probe, so it raises no second leave event, but the call still
    // drops destroyed entries: 6 becomes 5.
    point->OnTriggerExit(Ref<Collider>());
    EXPECT_EQ(point->contactCount, 5);
    EXPECT_EQ(left, 1);
}

TEST_F(JobPointParkingTest, ARelocationClearsTheTrafficAndShowsTheOtherLook) {
    int cleared = 0;
    TruckEvents::AddOnClearTraffic([&] { ++cleared; });
    // All six probes stay inside, so the change of look below comes from the relocation alone and
    // not from a probe leaving.
    for (int i = 0; i < 6; ++i) point->OnTriggerEnter(Probe(0.0f));
    ASSERT_TRUE(pointLook());
    GameEvents::GetInstance()->RaiseOnRelocateRequested(ParkingKind::SpotKind2);
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(marker->transform()->GetChild(0)->gameObject()->activeSelf());
}

TEST_F(JobPointParkingTest, ActivatePlacesTheMarkerInItsOtherLookAndMovesTheSpotToTheMarkerLayer) {
    // The layer is found by name, so the name has to be registered before Activate runs.
    LayerMask::SetLayerName(16, std::string(JobPointMarker::kMarkerLayer));
    Ref<JobPointMarker> spot = GameObject::Create("Bay")->AddComponent<JobPointMarker>();
    spot->transform()->SetPositionAndRotation({5, 0, 7}, Quaternion::Euler(0, 90, 0));
    // The spot is switched off and the marker put in its point look first, so that Activate has to
    // change both for the checks to hold.
    spot->Deactivate();
    marker->ShowPointVariant();
    spot->Activate();
    EXPECT_TRUE(spot->gameObject()->activeSelf());
    EXPECT_EQ(marker->transform()->position(), Vector3(5, 0, 7));
    EXPECT_FALSE(pointLook());
    EXPECT_TRUE(marker->transform()->GetChild(1)->gameObject()->activeSelf());
    EXPECT_EQ(spot->gameObject()->layer(), 16);
}

TEST_F(JobPointParkingTest, TheProbeLooksDownForAJobPoint) {
    // The box spans 2 m to each side of the spot and its top is at y = 0.5. The wheel at x = 0.5
    // is over it; at x = 50 nothing lies below.
    point->gameObject()->AddComponent<BoxCollider>()->SetSize({4.0f, 1.0f, 4.0f});
    Ref<GameObject> wheel = GameObject::Create("Wheel");
    wheel->transform()->SetPosition({0.5f, 0.5f, 0.0f});
    Ref<RaycastProbe> probe = wheel->AddComponent<RaycastProbe>();
    Frames(1);
    EXPECT_TRUE(RaycastProbe::Probe(*probe));
    wheel->transform()->SetPosition({50.0f, 0.5f, 0.0f});
    EXPECT_FALSE(RaycastProbe::Probe(*probe));
    // Exactly one line for two queries: the hit is logged and the miss is not.
    EXPECT_EQ(CountLog(LogType::Log, "Probe found a job point: Spot"), 1);
}

}  // namespace
}  // namespace longhaul::test
