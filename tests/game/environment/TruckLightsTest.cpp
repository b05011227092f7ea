/*
 * Checks how truck lamps follow events and how the truck's light state is published as one vector.
 * The fixture creates the event objects, the lamp table and a truck reachable through the career
 * context. A test adds lamps, runs one frame so that they start, raises events and reads IsLit and
 * Published right after the call; without that frame in between, a lamp would miss its event. A
 * last case moves a camera around a headlight to check the fade of its lens flare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/environment/TruckLights.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/ui/TurnSignalController.h"
#include "platform/render/Camera.h"
#include "platform/render/LensFlare.h"
#include "platform/time/PlayerLoop.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// A lamp table with one prefab per kind (variants 1 and 2), and a truck object with lamps.
class TruckLightsTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        GameObject::Create("GameEvents")->AddComponent<GameEvents>();
        GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
        GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
        std::vector<LightPreset> presets;
        // 8 kinds with 2 variants give 16 entries, so the tests use variants 7 and 9 as misses.
        for (int kind = 1; kind <= 8; ++kind) {
            for (int variant = 1; variant <= 2; ++variant) {
                Ref<GameObject> prefab = GameObject::Create("Lamp" + std::to_string(kind) + "_" + std::to_string(variant));
                presets.push_back({kind, variant, prefab});
            }
        }
        LightPresetTable::Set(presets);
        truck = GameObject::Create("Truck");
        CareerContext::Set(&career);
        career.truckObject = truck;
    }
    void TearDown() override {
        // The context was given the address of a fixture member, so it is cleared before that
        // member goes away.
        CareerContext::Set(nullptr);
        PlatformTest::TearDown();
    }

    // Kind and variant are written after AddComponent, which works because the prefab is looked up
    // later, in the frame run by Start. An empty `under` puts the lamp below the truck.
    Ref<TruckLightObject> Lamp(int kind, int variant = 1, const Ref<GameObject>& under = {}) {
        Ref<GameObject> go = GameObject::Create("Lamp");
        go->transform()->SetParent((under ? under : truck)->transform(), false);
        Ref<TruckLightObject> lamp = go->AddComponent<TruckLightObject>();
        lamp->lightKind = kind;
        lamp->lightVariant = variant;
        return lamp;
    }
    static void Start() { PlayerLoop::RunFrame(1.0 / 30.0); }
    static Ref<TruckEvents> Truck() { return TruckEvents::GetInstance(); }

    CareerState career;
    Ref<GameObject> truck;
};

// The added entry repeats kind 3, variant 1 at the end of the table, and the lookup must still
// return the earlier Lamp3_1. A pair without an entry yields an empty reference and one error
// line.
TEST_F(TruckLightsTest, TheLampTableGivesTheFirstMatchingEntry) {
    std::vector<LightPreset> presets = LightPresetTable::Get();
    Ref<GameObject> second = GameObject::Create("Second");
    presets.push_back({3, 1, second});
    LightPresetTable::Set(presets);
    EXPECT_EQ(TruckLightObject::FindLightPrefab(3, 1)->name(), "Lamp3_1");
    EXPECT_FALSE(TruckLightObject::FindLightPrefab(3, 9));
    EXPECT_EQ(CountLog(LogType::Error, "no lamp of kind 3 and variant 9"), 1);
}

// Kind 3 lights in modes 1 and 2, kind 8 in mode 2 alone. Kind 7 lights in mode 1, but in mode 2
// only for variant 1, so variant 2 with mode 2 has 3 and 8 lit and 7 dark.
TEST_F(TruckLightsTest, HeadlightModesLightTheirKindsByVariant) {
    struct Case {
        int variant;
        int mode;
        bool kind3, kind7, kind8;
    };
    const Case cases[] = {
        {2, 2, true, false, true}, {1, 2, true, true, true}, {1, 1, true, true, false},
        {2, 1, true, true, false}, {1, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "variant " << c.variant << " mode " << c.mode);
        Ref<TruckLightObject> k3 = Lamp(3, c.variant), k7 = Lamp(7, c.variant), k8 = Lamp(8, c.variant);
        Start();
        Truck()->RaiseOnHeadlightModeChanged(c.mode);
        EXPECT_EQ(k3->IsLit(), c.kind3);
        EXPECT_EQ(k7->IsLit(), c.kind7);
        EXPECT_EQ(k8->IsLit(), c.kind8);
        for (auto& lamp : {k3, k7, k8}) Object::DestroyImmediate(lamp->gameObject());
    }
}

// Each event moves its own component of the published vector: x takes the headlight mode, y is 1
// for signal side 2, -1 for side 1 and 0 when the blink goes off, z moves between 3 and 1 with the
// held control, and w is 1 in gearbox state 0. The kind 5 lamp stays dark through the whole
// sequence.
TEST_F(TruckLightsTest, SignalsGearAndHeldControlDriveLampsAndTheLightStateVector) {
    Ref<TruckLightObject> left = Lamp(1), right = Lamp(2), reverse = Lamp(6), held = Lamp(4), never = Lamp(5);
    Ref<TruckLightState> state = truck->AddComponent<TruckLightState>();
    Start();

    Truck()->RaiseOnTurnSignalBlink(2, true);
    EXPECT_TRUE(right->IsLit());
    EXPECT_FALSE(left->IsLit());
    EXPECT_FLOAT_EQ(TruckLightState::Published().y, 1.0f);
    Truck()->RaiseOnTurnSignalBlink(2, false);
    EXPECT_FALSE(right->IsLit());
    EXPECT_FLOAT_EQ(TruckLightState::Published().y, 0.0f);
    Truck()->RaiseOnTurnSignalBlink(1, true);
    EXPECT_FLOAT_EQ(TruckLightState::Published().y, -1.0f);

    Truck()->RaiseOnHeadlightModeChanged(2);
    UIEvents::GetInstance()->RaiseOnControlValueChanged(HudControlId(1), 0.5f);
    EXPECT_TRUE(held->IsLit());
    EXPECT_FLOAT_EQ(TruckLightState::Published().z, 3.0f);
    UIEvents::GetInstance()->RaiseOnControlOptionSelected(HudControlId(1));
    EXPECT_FALSE(held->IsLit());
    EXPECT_FLOAT_EQ(TruckLightState::Published().z, 1.0f);
    EXPECT_FLOAT_EQ(TruckLightState::Published().x, 2.0f);

    Truck()->RaiseOnGearboxStateChanged(0);
    EXPECT_TRUE(reverse->IsLit());
    EXPECT_FLOAT_EQ(TruckLightState::Published().w, 1.0f);
    Truck()->RaiseOnGearboxStateChanged(2);
    EXPECT_FALSE(reverse->IsLit());
    EXPECT_FLOAT_EQ(TruckLightState::Published().w, 0.0f);
    EXPECT_FALSE(never->IsLit());
}

TEST_F(TruckLightsTest, LampsUnderTheTruckRootWaitForTheFirstTeleport) {
    truck->AddComponent<TruckRootMarker>();
    Ref<TurnSignalController> control = truck->AddComponent<TurnSignalController>();
    Ref<TruckLightObject> headlight = Lamp(3);
    Ref<TruckLightState> state = truck->AddComponent<TruckLightState>();
    Start();
    EXPECT_TRUE(headlight->underTruckRoot);
    const Vector4 before = TruckLightState::Published();
    control->CycleLights();  // mode 1
    EXPECT_FALSE(headlight->IsLit()) << "dark before the first teleport";
    EXPECT_EQ(TruckLightState::Published().x, before.x) << "nothing published before it either";
    control->CycleLights();  // mode 2
    // The teleport carries an empty object and no headlight event follows it, so the teleport
    // alone must light the lamp.
    Truck()->RaiseOnTeleportRequested(Ref<GameObject>());
    EXPECT_TRUE(headlight->IsLit());
    EXPECT_FLOAT_EQ(TruckLightState::Published().x, 1.0f) << "level 1 after a teleport whatever the mode";
}

// Variant 7 is not in the table, so the lamp gets no instance. A lamp that still listened would
// log "no lamp to switch" on the headlight event, so a count of 0 shows that it does not.
TEST_F(TruckLightsTest, AMissingLampPrefabLeavesTheLampInert) {
    Ref<TruckLightObject> lamp = Lamp(3, 7);
    Start();
    EXPECT_EQ(CountLog(LogType::Error, "no lamp of kind 3 and variant 7"), 1);
    EXPECT_FALSE(lamp->lightInstance);
    Truck()->RaiseOnHeadlightModeChanged(1);
    EXPECT_EQ(CountLog(LogType::Error, "no lamp to switch"), 0) << "it heard nothing";
}

TEST_F(TruckLightsTest, TheFlareFadesWithTheViewAndHidesInTheCab) {
    truck->AddComponent<TruckRootMarker>();
    Ref<GameObject> head = GameObject::Create("Headlight");
    head->transform()->SetParent(truck->transform(), false);
    Ref<LensFlare> flare = head->AddComponent<LensFlare>();
    // Set before the fader is added, because the fader takes this value as full brightness and
    // later overwrites the flare's own.
    flare->brightness = 2.0f;
    Ref<HeadlightFlareFader> fader = head->AddComponent<HeadlightFlareFader>();
    Ref<GameObject> eye = GameObject::Create("Main Camera");
    eye->SetTag(std::string(Camera::kMainCameraTag));
    eye->AddComponent<Camera>();
    Start();
    EXPECT_FLOAT_EQ(fader->fullBrightness, 2.0f);
    struct Case {
        float alignment;
        float brightness;
    };
    // The values fit a linear fade between 0.23 and 0.6: 0.415 gives (0.415 - 0.23) / 0.37 = 0.5,
    // so half of 2.0. Above 0.6 the flare stays at full, and the closing 0.9 shows that it comes
    // back from 0.
    for (const Case c : {Case{0.6f, 2.0f}, Case{0.415f, 1.0f}, Case{0.23f, 0.0f}, Case{0.9f, 2.0f}}) {
        SCOPED_TRACE(::testing::Message() << "alignment " << c.alignment);
        // Makes (side, 0, alignment) a unit vector whose z part is the cosine to the headlight's
        // forward axis. For 0.6 the side is 0.8, which puts the camera at (16, 0, 12), 20 units
        // away.
        const float side = std::sqrt(1.0f - c.alignment * c.alignment);
        eye->transform()->SetPosition(Vector3(side, 0.0f, c.alignment) * 20.0f);
        fader->Update();
        EXPECT_NEAR(fader->alignment, c.alignment, 1e-4f);
        EXPECT_NEAR(flare->brightness, c.brightness, 1e-3f);
    }
    GameEvents::GetInstance()->RaiseOnCameraModeChanged(1);
    EXPECT_FALSE(flare->enabled());
    GameEvents::GetInstance()->RaiseOnCameraModeChanged(0);
    EXPECT_TRUE(flare->enabled());
}

}  // namespace
}  // namespace longhaul::test
