/*
 * Checks where a camera above the player's truck stands and how it finds that truck. The fixture
 * sets up the event objects, the career state and a truck turned to face +x, so a shift ahead
 * shows as a larger x and one behind as a smaller x. Some tests pin the eased values and place the
 * camera once, while others run frames and let the values settle. The last test covers a simpler
 * follower that hangs above its parent.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/environment/OverheadFollowCamera.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "platform/time/PlayerLoop.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// An overhead camera over a truck at the origin heading east (+x).
class OverheadFollowCameraTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        GameObject::Create("GameEvents")->AddComponent<GameEvents>();
        GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
        // The context holds a pointer to this fixture's member, so TearDown has to clear it before
        // the fixture goes away.
        CareerContext::Set(&career);
        truck = GameObject::Create("Truck");
        truck->transform()->SetEulerAngles({0, 90, 0});
    }
    void TearDown() override {
        CareerContext::Set(nullptr);
        PlatformTest::TearDown();
    }
    Ref<OverheadFollowCamera> MakeCamera(const Ref<CameraModeSwitcher>& switcher = {}) {
        Ref<GameObject> go = GameObject::Create("Overhead");
        // Kept inactive while the switcher is assigned, because the camera checks for it when it
        // is enabled and warns if there is none.
        go->SetActive(false);
        Ref<OverheadFollowCamera> overhead = go->AddComponent<OverheadFollowCamera>();
        overhead->modeSwitcher = switcher;
        go->SetActive(true);
        return overhead;
    }
    // Holds the eased values where they are, so that one placement shows the shift alone.
    static void Hold(const Ref<OverheadFollowCamera>& overhead, float height, float lean) {
        // With value and target equal, easing has nothing left to move. Zoom is 0 so that the
        // height alone sets how high the camera stands.
        overhead->zoom = overhead->zoomTarget = 0.0f;
        overhead->height = overhead->heightTarget = height;
        overhead->lean = lean;
    }

    CareerState career;
    Ref<GameObject> truck;
};

// At height 28 the shift is 4 m per unit of lean, with the sign turned round: lean -1 gives x = 4
// and lean 1.5 gives x = -6. At height 10 the same lean gives no shift.
TEST_F(OverheadFollowCameraTest, TheViewShiftsAheadWithHeightAndBehindWhileReversing) {
    career.truckObject = truck;
    Ref<CameraModeSwitcher> switcher = GameObject::Create("Main Camera")->AddComponent<CameraModeSwitcher>();
    Ref<OverheadFollowCamera> overhead = MakeCamera(switcher);
    TruckEvents::GetInstance()->RaiseOnSpeedReported(50);
    EXPECT_FLOAT_EQ(overhead->zoomTarget, 10.0f);

    struct Case {
        float height;
        Vector3 expected;
    };
    for (const Case c : {Case{28.0f, {4, 28, 0}}, Case{10.0f, {0, 10, 0}}}) {
        SCOPED_TRACE(::testing::Message() << "height " << c.height);
        Hold(overhead, c.height, -1.0f);
        overhead->Follow();
        EXPECT_LT(Vector3::Distance(overhead->transform()->position(), c.expected), 1e-3f);
        EXPECT_LT(Vector3::Distance(overhead->transform()->forward(), -Vector3::up), 1e-4f) << "looking straight down";
        // Looking straight down leaves the roll open, so the up vector is checked as well.
        EXPECT_LT(Vector3::Distance(overhead->transform()->up(), truck->transform()->forward()), 1e-4f)
            << "the truck's heading at the top";
    }

    switcher->reversing = true;
    Hold(overhead, 28.0f, -1.0f);
    // Six seconds of frames, long enough for the lean to ease from -1 to 1.5.
    for (int f = 0; f < 300; ++f) {
        PlayerLoop::RunFrame(0.02);
        // Zoom is put back after each frame so that its easing cannot build up and change the
        // placement.
        overhead->zoom = overhead->zoomTarget = 0.0f;
    }
    EXPECT_FLOAT_EQ(overhead->leanTarget, 1.5f);
    EXPECT_NEAR(overhead->lean, 1.5f, 1e-3f);
    EXPECT_NEAR(overhead->transform()->position().x, -6.0f, 1e-2f) << "behind the truck while reversing";
}

TEST_F(OverheadFollowCameraTest, TheHeightTargetMovesOnUnscaledTimeWithinItsLimits) {
    Ref<OverheadFollowCamera> overhead = MakeCamera();
    // Scale 0 is a paused game. If the height used scaled time, the target would stay at 37.5 in
    // that pass instead of reaching the limit of 38.
    for (float scale : {1.0f, 0.0f}) {
        SCOPED_TRACE(::testing::Message() << "time scale " << scale);
        Time::SetTimeScale(scale);
        PlayerLoop::RunFrame(0.02);
        overhead->heightTarget = 37.5f;
        overhead->AdjustHeight(100.0f);
        EXPECT_FLOAT_EQ(overhead->heightTarget, 38.0f);
    }
    Time::SetTimeScale(1.0f);
    overhead->height = 30.0f;
    // Holding takes the current height as the target, so the move towards 38 stops at 30.
    overhead->HoldHeight();
    EXPECT_FLOAT_EQ(overhead->heightTarget, 30.0f);
}

TEST_F(OverheadFollowCameraTest, EnabledBeforeTheTruckItFollowsItOnceItSpawnsAndLeansAheadWithoutASwitcher) {
    Ref<OverheadFollowCamera> overhead = MakeCamera();
    // The warning comes on enabling, before any frame has run.
    EXPECT_EQ(CountLog(LogType::Warning, "no camera mode switcher"), 1);
    PlayerLoop::RunFrames(3, 0.02);
    EXPECT_FALSE(overhead->target);
    career.truckObject = truck;
    truck->transform()->SetPosition({100, 0, 0});
    // The career must already name the truck here, because the camera looks it up when the event
    // arrives.
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    EXPECT_EQ(overhead->target, truck->transform());
    PlayerLoop::RunFrames(3, 0.02);
    EXPECT_FLOAT_EQ(overhead->leanTarget, -1.0f);
    EXPECT_GT(overhead->transform()->position().x, 99.0f);
    EXPECT_EQ(CountLog(LogType::Warning, "no camera mode switcher"), 1) << "one line";
}

TEST_F(OverheadFollowCameraTest, TheHoverFollowerStandsAboveItsParentLookingDown) {
    truck->transform()->SetPosition({3, 1, -2});
    Ref<GameObject> hover = GameObject::Create("Hover");
    hover->transform()->SetParent(truck->transform(), false);
    hover->AddComponent<HoverAboveParent>();
    PlayerLoop::RunFrame(0.02);
    // The offset is added to the parent's own height of 1, while x and z stay those of the parent.
    EXPECT_LT(Vector3::Distance(hover->transform()->position(), {3, 1 + 8.2469654f, -2}), 1e-4f);
    EXPECT_LT(Vector3::Distance(hover->transform()->forward(), -Vector3::up), 1e-4f);
    EXPECT_LT(Vector3::Distance(hover->transform()->up(), truck->transform()->forward()), 1e-4f);
}

}  // namespace
}  // namespace longhaul::test
