/*
 * Checks which police car reacts to an offence near the truck and what follows from it. SetActive
 * puts a car into a shared registry or takes it out; the static ReportOffence goes through that
 * registry and lets the first car in range raise the event, show its toast and play its sound. The
 * truck is therefore placed and a car activated before a report can succeed. Offence and sound
 * counts add up within a test, so the checks compare running totals. The last tests cover path
 * points: how a key is built and kept, and how positions are gathered from a source's children.
 */
#include <gtest/gtest.h>

#include <string>

#include "SceneFixture.h"
#include "game/traffic/cars/EnforcementCar.h"
#include "game/traffic/cars/TrafficPathPoint.h"
#include "platform/assets/AudioClip.h"

namespace longhaul::cars::test {
namespace {

class EnforcementCarTest : public CarSceneTest {
protected:
    // Each car gets toasts and a sound of its own, so a test can tell by comparing references
    // which car reacted. The car comes back not yet activated; a test has to call SetActive
    // itself.
    Ref<EnforcementCar> MakeCar(const std::string& name, const Vector3& position) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetPosition(position);
        Ref<EnforcementCar> car = object->AddComponent<EnforcementCar>();
        for (Ref<ToastDefinition>* toast : {&car->ruleOffenceToast, &car->collisionOffenceToast, &car->vehicleOffenceToast}) {
            *toast = ScriptableObject::CreateInstance<ToastDefinition>();
            (*toast)->message = name;
        }
        car->offenceSound = AudioClip::Create(name, 10, 1, 1000, false);
        return car;
    }
};

TEST_F(EnforcementCarTest, WithoutAnActiveCarNoOffenceIsWitnessed) {
    PlaceTruck(Vector3::zero);
    // No car has been activated yet, so there is no registry at all, and a report must cope with
    // that. As the registry is shared, one left over from an earlier test would break this line.
    EXPECT_EQ(EnforcementCar::Registry(), nullptr);
    EXPECT_FALSE(EnforcementCar::ReportOffence(EnforcementCar::kVehicleOffence));
    Ref<EnforcementCar> car = MakeCar("Police", Vector3(5.0f, 0.0f, 0.0f));
    EXPECT_FALSE(EnforcementCar::ReportOffence(EnforcementCar::kVehicleOffence)) << "a car never activated";
    // Takes the car into the registry and out again, unlike the check above, where it never
    // entered.
    car->SetActive(true);
    car->SetActive(false);
    EXPECT_FALSE(EnforcementCar::ReportOffence(EnforcementCar::kVehicleOffence)) << "a car switched off";
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(vehicleOffences, 0);
    EXPECT_EQ(SoundsPlayed(), 0u);
}

TEST_F(EnforcementCarTest, OnlyACarNearerThanFiftyMetresWitnesses) {
    struct Case {
        Vector3 car;
        bool witnessed;
    };
    // The limit itself is out of range: heights of 30 and 29 with 40 m along z give exactly 50 m,
    // not witnessed, and about 49.4 m, witnessed.
    const Case cases[] = {
        {{49.9f, 0.0f, 0.0f}, true},
        {{50.0f, 0.0f, 0.0f}, false},
        {{0.0f, 30.0f, 40.0f}, false},  // the straight distance, height included
        {{0.0f, 29.0f, 40.0f}, true},
    };
    PlaceTruck(Vector3::zero);
    for (const Case& c : cases) {
        // The sum differs for every row (49.9, 50, 30, 29), so a failure names its case.
        SCOPED_TRACE(c.car.x + c.car.y);
        Ref<EnforcementCar> car = MakeCar("Police", c.car);
        car->SetActive(true);
        // The count keeps rising over the rows, so each row checks the difference it made.
        const int before = vehicleOffences;
        EXPECT_EQ(EnforcementCar::ReportOffence(EnforcementCar::kVehicleOffence), c.witnessed);
        EXPECT_EQ(vehicleOffences - before, c.witnessed ? 1 : 0);
        // Without this the car at 49.9 m would stay registered and witness the offences of the
        // later rows too.
        car->SetActive(false);
    }
}

TEST_F(EnforcementCarTest, OfTwoCarsInRangeTheFirstRegisteredReacts) {
    PlaceTruck(Vector3(100.0f, 0.0f, 100.0f));
    Ref<EnforcementCar> far = MakeCar("Far", Vector3(100.0f, 0.0f, 300.0f));
    Ref<EnforcementCar> second = MakeCar("Second", Vector3(101.0f, 0.0f, 100.0f));
    Ref<EnforcementCar> first = MakeCar("First", Vector3(140.0f, 0.0f, 100.0f));
    // The activation order differs from both the creation order and the distances. Far, 200 m from
    // the truck, is passed over; First at 40 m then wins over Second at 1 m, so registration order
    // decides and not nearness.
    far->SetActive(true);
    first->SetActive(true);
    second->SetActive(true);
    ASSERT_TRUE(EnforcementCar::ReportOffence(EnforcementCar::kVehicleOffence));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0], first->vehicleOffenceToast);
    EXPECT_EQ(vehicleOffences, 1);
    ASSERT_EQ(SoundsPlayed(), 1u);
    EXPECT_EQ(audio->oneShotSource->plays()[0].clip, first->offenceSound);
}

TEST_F(EnforcementCarTest, ASecondActivationLeavesNoEntryBehind) {
    PlaceTruck(Vector3::zero);
    Ref<EnforcementCar> car = MakeCar("Police", Vector3(10.0f, 0.0f, 0.0f));
    car->SetActive(true);
    // A duplicate entry would survive the single switch-off below and let an inactive car witness
    // an offence.
    car->SetActive(true);
    ASSERT_NE(EnforcementCar::Registry(), nullptr);
    EXPECT_EQ(EnforcementCar::Registry()->size(), 1u);
    car->SetActive(false);
    EXPECT_FALSE(EnforcementCar::ReportOffence(EnforcementCar::kVehicleOffence));
    car->SetActive(true);
    // Switches off the object and not the car, which must take the car out of the registry just
    // the same.
    car->gameObject()->SetActive(false);
    EXPECT_FALSE(EnforcementCar::ReportOffence(EnforcementCar::kVehicleOffence)) << "switched itself off";
    car->SetActive(true);
    ASSERT_TRUE(EnforcementCar::ReportOffence(EnforcementCar::kVehicleOffence));
    // The car is still active when it is destroyed, so destruction itself has to remove the entry;
    // otherwise the registry would keep a car that no longer exists.
    Object::DestroyImmediate(car->gameObject());
    EXPECT_TRUE(EnforcementCar::Registry()->empty()) << "a destroyed car leaves the registry";
    EnforcementCar::ClearRegistry();
    EXPECT_FALSE(EnforcementCar::ReportOffence(EnforcementCar::kVehicleOffence));
}

TEST_F(EnforcementCarTest, EachKindShowsItsToastAndEveryKindPlaysTheSound) {
    PlaceTruck(Vector3::zero);
    Ref<EnforcementCar> car = MakeCar("Police", Vector3(1.0f, 0.0f, 0.0f));
    int rule = 0, collision = 0;
    // The handlers capture local counters by reference, so both are removed at the end of the
    // test, before those counters go out of scope.
    HandlerToken ruleToken = TruckEvents::AddOnTrafficRuleOffence([&] { ++rule; });
    HandlerToken collisionToken = TruckEvents::AddOnCollisionOffence([&] { ++collision; });
    car->SetActive(true);
    struct Case {
        int kind;
        Ref<ToastDefinition> toast;
        int rule, collision, vehicle;
    };
    // The three counts are running totals: kind 0 raises rule to 1 and it stays there in later
    // rows. Kind 7 has no toast and raises no event, yet the report still succeeds and plays the
    // sound.
    const Case cases[] = {
        {0, car->ruleOffenceToast, 1, 0, 0},
        {1, car->collisionOffenceToast, 1, 1, 0},
        {2, car->vehicleOffenceToast, 1, 1, 1},
        {7, nullptr, 1, 1, 1},
    };
    size_t sounds = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        toasts.clear();
        EXPECT_TRUE(EnforcementCar::ReportOffence(c.kind));
        EXPECT_EQ(toasts.size(), c.toast ? 1u : 0u);
        // A failed EXPECT_EQ doesn't stop the test, so the list is checked again before its first
        // entry is read.
        if (c.toast && !toasts.empty()) {
            EXPECT_EQ(toasts[0], c.toast);
        }
        EXPECT_EQ(rule, c.rule);
        EXPECT_EQ(collision, c.collision);
        EXPECT_EQ(vehicleOffences, c.vehicle);
        EXPECT_EQ(SoundsPlayed(), ++sounds);
    }
    TruckEvents::RemoveOnTrafficRuleOffence(ruleToken);
    TruckEvents::RemoveOnCollisionOffence(collisionToken);
}

using TrafficPathPointTest = engine::test::PlatformTest;

TEST_F(TrafficPathPointTest, TheKeyIsTheRoundedXThenTheRoundedZ) {
    struct Case {
        Vector3 position;
        const char* key;
    };
    // The two numbers are joined without a separator, and height is ignored: 13.5 and 2.5 round to
    // 14 and 2, giving "142" despite y = 7. A value of -0.4 gives "0" with no minus sign.
    const Case cases[] = {
        {{12.5f, 0.0f, -3.5f}, "12-4"},  // halves to even
        {{13.5f, 7.0f, 2.5f}, "142"},
        {{1.0f, 0.0f, 23.0f}, "123"},
        {{12.0f, 0.0f, 3.0f}, "123"},  // keys of different points can be equal
        {{-0.4f, 0.0f, 0.6f}, "01"},
        {{-1234.51f, 0.0f, 99999.5f}, "-1235100000"},
    };
    for (const Case& c : cases) {
        Ref<TrafficPathPoint> point = GameObject::Create("Point")->AddComponent<TrafficPathPoint>();
        point->position = c.position;
        EXPECT_EQ(point->GetKey(), c.key);
        // The key is fixed by the first GetKey call, so a point needs its final position before
        // then. MakeKey works from the position passed in and keeps nothing.
        point->position = Vector3(500.0f, 0.0f, 500.0f);
        EXPECT_EQ(point->GetKey(), c.key) << "the key is kept";
        EXPECT_EQ(TrafficPathPoint::MakeKey(c.position), c.key);
    }
}

TEST_F(TrafficPathPointTest, ThePointPositionsAreThoseOfTheSourcesParts) {
    Ref<TrafficPathPoint> point = GameObject::Create("Point")->AddComponent<TrafficPathPoint>();
    point->position = Vector3(4.0f, 0.0f, 4.0f);
    // A leftover entry, so that the empty list below proves that collecting clears old positions
    // even without a source.
    point->pointPositions = {Vector3(9.0f, 9.0f, 9.0f)};
    point->CollectPointPositions();
    EXPECT_TRUE(point->pointPositions.empty()) << "no source";
    Ref<GameObject> source = GameObject::Create("Source");
    source->transform()->SetPosition(Vector3(100.0f, 0.0f, 0.0f));
    for (float z : {1.0f, 2.0f}) {
        Ref<GameObject> part = GameObject::Create("Part");
        part->transform()->SetParent(source->transform());
        // Set relative to the source at x = 100, while the results below are world positions: z =
        // 1 becomes (100, 0, 1). The source's own position isn't collected.
        part->transform()->SetLocalPosition(Vector3(0.0f, 0.0f, z));
    }
    point->source = source->transform();
    point->CollectPointPositions();
    ASSERT_EQ(point->pointPositions.size(), 2u);
    EXPECT_EQ(point->pointPositions[0], Vector3(100.0f, 0.0f, 1.0f));
    EXPECT_EQ(point->pointPositions[1], Vector3(100.0f, 0.0f, 2.0f));
    // Collecting leaves the point's own position alone; it follows neither the source nor the
    // parts.
    EXPECT_EQ(point->GetPosition(), Vector3(4.0f, 0.0f, 4.0f));
    // Called through the base type, GetKey must still give the point's own key, built from x = 4
    // and z = 4.
    const WorldObject& base = *point;
    EXPECT_EQ(base.GetKey(), "44");
}

}  // namespace
}  // namespace longhaul::cars::test
