/*
 * Checks several small vehicle and core helpers by calling them directly or raising their events,
 * then reading flags, counters and logs. The layer watcher and service zone tests subscribe
 * callbacks first and feed in contacts by hand, so no physics contact is needed. The audio test
 * goes from having no manager to having one and compares two separate sources. The turn-signal
 * tests send presses through the shared UIEvents object to both buttons at once, and the buttons
 * share one current side while the steering wheel supplies the angle for self-cancelling. Waiting
 * in frames or seconds is part of what these tests check, so changing a wait can change which
 * phase is observed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/GameFixture.h"
#include "game/core/AudioHelpers.h"
#include "game/core/GameTags.h"
#include "game/environment/AudioManager.h"
#include "game/core/MathHelpers.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TruckSmallParts.h"
#include "game/vehicle/TurnSignalButton.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"

namespace longhaul::test {
namespace {

class SmallPartsTest : public FlowTest {};

TEST_F(SmallPartsTest, IsInvalidCatchesAnyInfiniteOrNanComponent) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(MathHelpers::IsInvalid(0.0f, 0.0f, 0.0f));
    // Each vector spoils a different component, with both signs of infinity and a NaN, so a check
    // that skipped one component would fail.
    for (const Vector3 v : {Vector3(inf, 0, 0), Vector3(0, -inf, 0), Vector3(0, 0, nan)}) EXPECT_TRUE(MathHelpers::IsInvalid(v));
    // The y component is dropped and z becomes the second coordinate.
    EXPECT_EQ(MathHelpers::ToVector2XZ(Vector3(1, 2, 3)), Vector2(1, 3));
}

TEST_F(SmallPartsTest, TheLayerWatcherStartsInTheFirstFrameAndEndsAboutASecondAfterTheLastContact) {
    // Layer 21 gets the name that the watcher's first layer goes by; the road object is put on
    // that layer below.
    LayerMask::SetLayerName(21, std::string(LayerWatcher::kLayerA));
    int started = 0, ended = 0;
    TruckEvents::AddOnLayerWatchAStarted([&] { ++started; });
    TruckEvents::AddOnLayerWatchAEnded([&] { ++ended; });
    Ref<LayerWatcher> watcher = GameObject::Create("Watcher")->AddComponent<LayerWatcher>();
    Ref<BoxCollider> road = GameObject::Create("Road")->AddComponent<BoxCollider>();
    road->gameObject()->SetLayer(21);
    Ref<BoxCollider> other = GameObject::Create("Other")->AddComponent<BoxCollider>();
    watcher->OnTriggerContact(other);
    Frames(1);
    EXPECT_EQ(started, 0) << "other layers are ignored";
    watcher->OnTriggerContact(road);
    Frames(1);
    EXPECT_EQ(started, 1);
    // At 30 frames a second, 26 frames have now passed since the contact, which is under a second.
    // The next 10 bring it to 36, past the second, and the end is reported once.
    Frames(25);
    EXPECT_EQ(ended, 0);
    Frames(10);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(started, 1);
}

TEST_F(SmallPartsTest, AServiceZoneSwapsItsObjectsForTheTaggedTruckOnly) {
    std::vector<std::pair<int, int>> reports;
    // Each report is kept as a pair of service and exited flag, so {1, 0} is an entry into zone 1
    // and {1, 1} is the exit from it.
    TruckEvents::AddOnServiceZoneTrigger([&](int service, Ref<Object>, int exited) { reports.emplace_back(service, exited); });
    Ref<GameObject> object = GameObject::Create("Fuel");
    Ref<GameObject> outside = GameObject::Create(std::string(ServiceZone::kOutsideName));
    Ref<GameObject> inside = GameObject::Create(std::string(ServiceZone::kInsideName));
    // The two children carry the names the zone declares and are in place before its first frame,
    // which then shows the outside object and hides the inside one.
    outside->transform()->SetParent(object->transform());
    inside->transform()->SetParent(object->transform());
    Ref<ServiceZone> zone = object->AddComponent<ServiceZone>();
    zone->zoneId = 1;
    Frames(1);
    EXPECT_TRUE(outside->activeSelf());
    EXPECT_FALSE(inside->activeSelf());

    // The car has no truck tag, so its entry must neither swap the objects nor send a report.
    Ref<BoxCollider> car = GameObject::Create("Car")->AddComponent<BoxCollider>();
    zone->OnTriggerEnter(car);
    EXPECT_TRUE(outside->activeSelf());
    EXPECT_TRUE(reports.empty());

    Ref<BoxCollider> truck = GameObject::Create("Truck")->AddComponent<BoxCollider>();
    truck->gameObject()->SetTag(std::string(kPlayerTruckTag));
    zone->OnTriggerEnter(truck);
    EXPECT_FALSE(outside->activeSelf());
    EXPECT_TRUE(inside->activeSelf());
    zone->OnTriggerExit(truck);
    EXPECT_TRUE(outside->activeSelf());
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}}));
}

TEST_F(SmallPartsTest, OneShotsPlayOnTheAudioManagersSourceAndReportWhatIsMissing) {
    Ref<AudioClip> clip = AudioClip::Create("ding", 10, 1, 1000, false);
    // No audio manager exists at this point, so the call logs an error instead of playing. That is
    // why the manager is created only afterwards.
    AudioHelpers::PlayOneShot(clip);
    EXPECT_EQ(CountLog(LogType::Error, "no audio manager"), 1);
    Ref<AudioManager> audio = GameObject::Create("Audio")->AddComponent<AudioManager>();
    AudioHelpers::PlayOneShot(clip, 0.5f);
    // The null clip is reported and adds no play, so the sound source still holds one entry below,
    // the one at volume 0.5.
    AudioHelpers::PlayOneShot(nullptr);
    EXPECT_EQ(CountLog(LogType::Error, "no clip"), 1);
    EXPECT_TRUE(AudioManager::PlayOneShot(clip));
    // The helper plays on the sound source, the manager's own call on the one-shot source.
    ASSERT_TRUE(audio->oneShotSource);
    ASSERT_TRUE(audio->soundSource);
    // The play counts below prove which call used which source only if the two are different
    // objects.
    ASSERT_NE(audio->oneShotSource, audio->soundSource);
    ASSERT_EQ(audio->soundSource->plays().size(), 1u);
    EXPECT_FLOAT_EQ(audio->soundSource->plays()[0].volume, 0.5f);
    EXPECT_TRUE(audio->soundSource->plays()[0].oneShot);
    ASSERT_EQ(audio->oneShotSource->plays().size(), 1u);
    EXPECT_TRUE(audio->oneShotSource->plays()[0].oneShot);
}

// Two turn-signal buttons (made in the given order, so subscribed in it) on a truck with both
// lamp objects and a steering wheel whose angle is the self-cancel value.
class TurnSignalTest : public SmallPartsTest {
protected:
    void SetUp() override {
        SmallPartsTest::SetUp();
        // Presses are raised through the UIEvents instance, so it has to exist before buttons are
        // made and pressed.
        GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
        PlacePlayerTruck();
        controller = manager->playerTruck;
        controller->signalLights1 = GameObject::Create("LampsLeft");
        controller->signalLights2 = GameObject::Create("LampsRight");
        Ref<GameObject> wheelObject = GameObject::Create("SteeringWheel");
        wheel = wheelObject->AddComponent<SteeringWheelFollower>();
        // Steering is a fraction of this range, so Steer(300) writes 300 / 500 = 0.6 to the
        // source.
        wheel->range = 500.0f;
        wheel->source = wheelObject->AddComponent<KeyboardVehicleInput>();
        controller->signalCancelSource = wheel;
    }

    // Buttons are filed under left or right by their side, not by their position in the list, so
    // tests can change the creation order and still address them the same way.
    void MakeButtons(std::initializer_list<int> order) {
        for (int side : order) {
            Ref<TurnSignalButton> button = GameObject::Create("Signal" + std::to_string(side))->AddComponent<TurnSignalButton>();
            button->side = side;
            (side == 1 ? left : right) = button;
        }
        Frames(1);  // Start
    }
    // The event reaches both buttons, so one press can switch its own side on and the other side
    // off.
    static void Press(int side) { UIEvents::GetInstance()->RaiseOnModeButtonPressed(static_cast<TurnSignalSide>(side)); }
    // The steering wheel at `degrees`.
    void Steer(float degrees) { wheel->source->steering = degrees / wheel->range; }

    Ref<PlayerTruckController> controller;
    Ref<SteeringWheelFollower> wheel;
    Ref<TurnSignalButton> left, right;
};

TEST_F(TurnSignalTest, ASidePressedTwiceGoesOnAndOffAndTheOtherSideSwitchesOverInEitherOrder) {
    // On a switch-over one button stops and the other starts within the same event. Running both
    // creation orders shows that the shared side does not depend on which of them is told first.
    for (bool leftFirst : {true, false}) {
        SCOPED_TRACE(leftFirst ? "left subscribed first" : "right subscribed first");
        // The buttons of the previous round must go at once, or they would answer the next presses
        // too. In the first round both references are still null.
        if (left) Object::DestroyImmediate(left->gameObject());
        if (right) Object::DestroyImmediate(right->gameObject());
        MakeButtons(leftFirst ? std::initializer_list<int>{1, 2} : std::initializer_list<int>{2, 1});
        Press(1);
        EXPECT_TRUE(left->blinking);
        EXPECT_FALSE(right->blinking);
        EXPECT_EQ(TurnSignalButton::currentSide(), 1);
        // The samples are taken 0.4 and 0.75 seconds after the press, and the lamps change phase
        // between them.
        Seconds(0.4);
        EXPECT_TRUE(controller->signalLights1->activeSelf()) << "the first phase lights this side's lamps";
        Seconds(0.35);
        EXPECT_FALSE(controller->signalLights1->activeSelf()) << "and the next one darkens them";
        Seconds(0.35);
        Press(1);
        EXPECT_FALSE(left->blinking);
        EXPECT_FALSE(controller->signalLights1->activeSelf());
        EXPECT_EQ(TurnSignalButton::currentSide(), 0);
        Press(1);
        // Left is still blinking here. When it stops it must not set the shared side back to 0
        // after right has written 2.
        Press(2);
        EXPECT_FALSE(left->blinking);
        EXPECT_TRUE(right->blinking);
        EXPECT_EQ(TurnSignalButton::currentSide(), 2) << "only the button that starts blinking names its side";
        Press(2);
        EXPECT_EQ(TurnSignalButton::currentSide(), 0);
    }
}

TEST_F(TurnSignalTest, TheSignalCancelsItselfOnlyWhenTheWheelCameBackFromATurn) {
    MakeButtons({1, 2});
    // A turn to 300 degrees and back to 100: |300 - 100| > 120 cancels a second later.
    Press(1);
    Steer(300.0f);
    // This wait gives the button time to record 300 as the peak before the wheel comes back.
    Seconds(0.8);
    Steer(100.0f);
    // Half a second after the return the signal must still blink. The next wait brings it to 1.7
    // seconds, beyond the one-second delay.
    Seconds(0.5);
    EXPECT_TRUE(left->blinking);
    Seconds(1.2);
    EXPECT_FALSE(left->blinking);
    EXPECT_EQ(TurnSignalButton::currentSide(), 0);
    // At 150 degrees no check runs.
    Press(1);
    Steer(150.0f);
    Seconds(3.0);
    EXPECT_TRUE(left->blinking);
    EXPECT_FALSE(left->cancelCheckRunning);
    Press(1);
    // The next use on a straight road keeps blinking: the old peak is gone.
    Steer(0.0f);
    // The wheel is at 0 now. A peak of 150 kept from the last use would differ from it by 150,
    // more than 120, and would cancel this signal.
    Press(1);
    Seconds(3.0);
    EXPECT_TRUE(left->blinking);
}

}  // namespace
}  // namespace longhaul::test
