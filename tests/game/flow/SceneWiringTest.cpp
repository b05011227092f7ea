// Wiring of the content pack's scenes and prefabs that no screen test reaches: the HUD offer
// panel's teleport button and its target, the cameras that leave the covered layer undrawn, the
// parking camera's view settings, the menu's orbit camera target and login button, the test
// ground's chase camera, the truck's overhead view and the patrol car's offence sound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/environment/ChaseCamera.h"
#include "game/environment/GarageOrbitCamera.h"
#include "game/environment/OverheadFollowCamera.h"
#include "game/events/TruckEvents.h"
#include "game/traffic/cars/EnforcementCar.h"
#include "game/ui/HudController.h"
#include "game/vehicle/CameraParking.h"
#include "game/vehicle/DriveStateSource.h"
#include "game/world/CoveredAreaDetector.h"
#include "platform/assets/AudioClip.h"
#include "platform/assets/Resources.h"
#include "platform/input/InputSettings.h"
#include "platform/io/Screen.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// Loads the content pack's real scenes and prefabs and checks that the references saved in them
// join the right objects. Objects are found by name or path, so renaming one in the content breaks
// the test that looks for it. Some tests only read the wiring; others click a button, flip a
// switch or step frames to see that the wired parts act together. SetUp picks the content pack
// first and then applies the physics and input settings that come with it.
class SceneWiringTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        UseContentPack();
        Physics::ApplyContentSettings();
        InputSettings::ApplyContentSettings();
    }

    // Uses EXPECT because a gtest ASSERT returns without a value and so cannot stand in a function
    // that returns one. A missing object is reported with its path and comes back as a null ref.
    static Ref<GameObject> Find(const std::string& path) {
        Ref<GameObject> object = GameObject::Find(path);
        EXPECT_TRUE(object) << path;
        return object;
    }
};

TEST_F(SceneWiringTest, TheOfferPanelsTeleportButtonMovesTheTruckToTheRouteEndAndClosesThePanel) {
    ASSERT_TRUE(SceneManager::LoadScene("Gameplay"));
    AddHubs();
    std::vector<Ref<GameObject>> targets;
    // The handler writes to a local vector, so it is removed by token before the test ends.
    const auto token = TruckEvents::AddOnTeleportRequested([&](Ref<GameObject> target) { targets.push_back(target); });
    const Ref<HudController> hud = Object::FindObjectOfType<HudController>();
    ASSERT_TRUE(hud && hud->offerPanel);
    hud->ShowOfferPanel();
    // The panel must be seen open first; otherwise the closed state after the click would prove
    // nothing.
    ASSERT_TRUE(hud->offerPanel->activeSelf());
    const Ref<GameObject> teleport = Find("Hud/SideMenu/Offer/Teleport");
    ASSERT_TRUE(teleport);
    const Ref<Button> button = teleport->GetComponent<Button>();
    ASSERT_TRUE(button);
    // Counts the listeners saved with the scene. A lost connection would give 0 and a doubled one
    // 2.
    EXPECT_EQ(button->onClick.authoredListenerCount(), 1);
    // The click goes straight to the button, so this covers what the button is wired to, not
    // whether a pointer can reach it.
    button->OnPointerClick(PointerEventData{});
    // Exactly one request per click, and asserted because the next line reads the first element.
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], Find("RouteEnd")) << "the job's destination marker";
    EXPECT_FALSE(hud->offerPanel->activeSelf());
    TruckEvents::RemoveOnTeleportRequested(token);
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

TEST_F(SceneWiringTest, TheDrivingCamerasLeaveTheCoveredLayerUndrawnAndDrawEveryOtherLayer) {
    // The layer's name is taken from a default-constructed detector, so the cameras are held to
    // the same layer the detector uses by default.
    const int covered = LayerMask::NameToLayer(CoveredAreaDetector().coveredLayerName);
    // The index is used as a shift count below, so a failed lookup must stop the test here.
    ASSERT_GE(covered, 0);
    struct Case {
        const char* scene;
        std::vector<std::string> cameras;
    };
    const Case cases[] = {{"Gameplay", {"Main Camera", "Overhead Camera"}}, {"TestGround", {"MainCamera", "Main Camera"}}};
    for (const Case& c : cases) {
        ASSERT_TRUE(SceneManager::LoadScene(c.scene)) << c.scene;
        for (const std::string& name : c.cameras) {
            SCOPED_TRACE(std::string(c.scene) + " / " + name);
            const Ref<GameObject> object = Find(name);
            ASSERT_TRUE(object);
            const Ref<Camera> camera = object->GetComponent<Camera>();
            ASSERT_TRUE(camera);
            // The two checks together pin the mask exactly. If the covered layer were 8, its bit
            // would be 256 and the mask must be -257: and-ing with 256 gives 0, or-ing gives -1,
            // which has all 32 bits set. One more missing layer would fail the second check.
            EXPECT_EQ(camera->cullingMask & (1 << covered), 0);
            EXPECT_EQ(camera->cullingMask | (1 << covered), -1);
        }
    }
    const Ref<GameObject> truck = Object::Instantiate(Resources::Load<GameObject>("prefabs/trucks/StarterTruck"));
    ASSERT_TRUE(truck);
    const Ref<Transform> overhead = truck->transform()->Find("OverheadView");
    ASSERT_TRUE(overhead);
    // For this camera only the covered bit is checked; its other layers are left open.
    EXPECT_EQ(overhead->GetComponent<Camera>()->cullingMask & (1 << covered), 0) << "the truck's overhead view";
}

TEST_F(SceneWiringTest, TheParkingCameraHasItsViewSettingsBesideIt) {
    for (const char* scene : {"Gameplay", "TestGround"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(SceneManager::LoadScene(scene));
        const Ref<CameraParking> parking = Object::FindObjectOfType<CameraParking>(true);
        ASSERT_TRUE(parking);
        // GetComponent looks on the parking camera's own object, so settings placed on another
        // object would not count.
        EXPECT_TRUE(parking->GetComponent<CameraViewSettings>());
    }
}

TEST_F(SceneWiringTest, TheMenusOrbitCameraCirclesTheShowroomStandAtItsLookHeight) {
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    const Ref<GarageOrbitCamera> orbit = Camera::main()->GetComponent<GarageOrbitCamera>();
    ASSERT_TRUE(orbit);
    const Ref<GameObject> stand = Find("ShowroomStand");
    ASSERT_TRUE(stand);
    EXPECT_EQ(orbit->target, stand->transform());
    const Vector3 pivot = Find("ShowroomPivot")->transform()->position();
    // Only x and z are compared, so the rig may hang at any height above the stand.
    EXPECT_FLOAT_EQ(stand->transform()->position().x, pivot.x) << "the truck stands under the showroom rig";
    EXPECT_FLOAT_EQ(stand->transform()->position().z, pivot.z);
    // Lets the orbit run for a while, so the checks below hold for a moving camera and not just
    // for its saved pose.
    Seconds(3.0);
    const Vector3 offset = orbit->transform()->position() - stand->transform()->position();
    EXPECT_NEAR(offset.y, orbit->lookHeight, 1e-3f);
    // The angle around the stand is left free. With a look height of 2 and a distance of 5, an
    // offset of (3, 2, 4) passes: y is 2 and the flat part is 5 long.
    EXPECT_NEAR(Vector3(offset.x, 0.0f, offset.z).magnitude(), orbit->GetDistance(), 1e-3f);
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

TEST_F(SceneWiringTest, TheMenusLoginButtonIsACleanlyLabelledButtonOnScreen) {
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    Frames(2);
    const Ref<GameObject> login = Find("Canvas/SocialLogin");
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->activeInHierarchy()) << "shown while nobody is logged in";
    const Ref<Image> look = login->GetComponent<Image>();
    ASSERT_TRUE(look);
    // Plain white is what an image without a chosen colour would show.
    EXPECT_NE(look->color, Color(1, 1, 1, 1)) << "a coloured face, not the blank default";
    const Ref<Text> label = login->GetComponentInChildren<Text>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, "Log in");
    Vector3 corners[4];
    login->GetComponent<RectTransform>()->GetWorldCorners(corners);
    // World corners are compared directly with the screen size, one unit to a pixel. On a 1280 by
    // 720 screen each x must lie in 0 to 1280 and each y in 0 to 720, edges included.
    for (const Vector3& corner : corners) {
        EXPECT_GE(corner.x, 0.0f);
        EXPECT_LE(corner.x, static_cast<float>(Screen::width()));
        EXPECT_GE(corner.y, 0.0f);
        EXPECT_LE(corner.y, static_cast<float>(Screen::height()));
    }
}

// The test ground has no game manager: its trucks' lamps stay dark and nothing records their
// pose, without an error line; its trucks read the content's input axes.
TEST_F(SceneWiringTest, TheTestGroundsChaseCameraFollowsTheBasicCarOnlyOnceItsSwitchIsOn) {
    ASSERT_TRUE(SceneManager::LoadScene("TestGround"));
    const Ref<ChaseCamera> chase = Object::FindObjectOfType<ChaseCamera>();
    ASSERT_TRUE(chase);
    ASSERT_TRUE(chase->target);
    EXPECT_EQ(chase->target->gameObject(), Find("BasicCar"));
    // The body is looked up on the root, so the car may sit below a parent that carries the
    // physics.
    EXPECT_TRUE(chase->target->root()->GetComponent<Rigidbody>());
    // The field has a more general type. The cast gives null for another kind of source, which the
    // assert below catches.
    const Ref<EnablingSwitch> source = RefCast<EnablingSwitch>(chase->enableSource);
    ASSERT_TRUE(source);
    EXPECT_FALSE(source->enabled()) << "the switch starts off";
    const Ref<Camera> main = Camera::main();
    ASSERT_TRUE(main);
    Frames(5);
    const Vector3 car = chase->target->position();
    // More than 20 m away with the switch off and less than 8 m with it on: the gap between the
    // limits keeps a camera that never moved from passing both checks.
    EXPECT_GT((main->transform()->position() - car).magnitude(), 20.0f) << "the main camera stays where it was";
    source->SetEnabled(true);
    Frames(5);
    EXPECT_TRUE(source->on);
    // The target's position is read again because the car may have moved in the frames since `car`
    // was taken.
    EXPECT_LT((main->transform()->position() - chase->target->position()).magnitude(), 8.0f);
    EXPECT_EQ(CountLog(LogType::Error), 0);
    // Exceptions are logged under their own type, so a count of errors alone would miss them.
    EXPECT_EQ(CountLog(LogType::Exception), 0);
}

TEST_F(SceneWiringTest, TheTrucksOverheadViewHoversAboveItWithTheTrucksHeadingAtTheTop) {
    const Ref<GameObject> truck = Object::Instantiate(Resources::Load<GameObject>("prefabs/trucks/StarterTruck"));
    ASSERT_TRUE(truck);
    const Ref<Transform> view = truck->transform()->Find("OverheadView");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->GetComponent<HoverAboveParent>());
    // A position away from the origin and a turn of 30 degrees make sure the view follows both; at
    // the origin with no turn, a view that ignored its parent's heading could pass.
    truck->transform()->SetPositionAndRotation(Vector3(40.0f, 2.0f, -15.0f), Quaternion::Euler(0.0f, 30.0f, 0.0f));
    Frames(1);
    // Read after the frame and not taken from the values set above, as the truck itself may have
    // moved during it.
    const Vector3 below = truck->transform()->position();
    EXPECT_TRUE((view->position() - (below + Vector3(0.0f, HoverAboveParent::kHeight, 0.0f))).magnitude() < 1e-3f);
    EXPECT_TRUE((view->forward() - Vector3(0.0f, -1.0f, 0.0f)).magnitude() < 1e-3f) << "looking straight down";
    const Vector3 heading = truck->transform()->forward();
    // The view looks straight down, so its up axis must be level. The heading is therefore
    // flattened and normalised first; at a 30 degree turn it is about (0.5, 0, 0.87).
    EXPECT_TRUE((view->up() - Vector3(heading.x, 0.0f, heading.z).normalized()).magnitude() < 1e-3f);
}

// Reads the prefab itself without making a copy or running a frame, so the sound must already be
// set in the loaded prefab.
TEST_F(SceneWiringTest, ThePatrolCarCarriesItsGeneratedOffenceSound) {
    const Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/traffic/EnforcementCar");
    ASSERT_TRUE(prefab);
    const Ref<cars::EnforcementCar> car = prefab->GetComponent<cars::EnforcementCar>();
    ASSERT_TRUE(car);
    ASSERT_TRUE(car->offenceSound);
    EXPECT_GT(car->offenceSound->length(), 0.5f);
    EXPECT_LT(car->offenceSound->length(), 2.0f) << "a short call, not a loop";
}

}  // namespace
}  // namespace longhaul::test
