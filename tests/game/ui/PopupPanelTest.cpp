// The in-scene popup base and the help popup: front placement, the help trigger's conditions, the
// hiding events and the accepted move; the committed world's help zone setting it off for the
// content's truck.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "game/career/CargoDefinition.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/ShownHintsRecord.h"
#include "game/ui/PopupPanel.h"
#include "game/ui/TutorialTriggers.h"
#include "platform/assets/Resources.h"
#include "platform/io/Application.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "support/GameFixture.h"
#include "support/TutorialFixture.h"

namespace longhaul {
namespace {

// Builds a help popup under a canvas, with the two tutorial pages it can show, and records the
// teleport requests it raises. Tests drive it through the truck events, as the trigger zone does,
// and read the result from the popup, the tutorial window and `teleports`.
class PopupPanelTest : public test::CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        tutorials = test::CreateTutorials({TutorialPopupListener::kHelpPage, TutorialPopupListener::kAfterMovePage});
        window = TutorialWindow::GetInstance();
        canvas = GameObject::Create("Canvas");
        Ref<GameObject> help = GameObject::Create("HelpPopup");
        help->AddComponent<RectTransform>();
        help->transform()->SetParent(canvas->transform(), false);
        // Created after the popup, so the popup starts at sibling index 0 and has to move to 1 to
        // be in front.
        GameObject::Create("Other")->transform()->SetParent(canvas->transform(), false);
        popup = help->AddComponent<TutorialPopupListener>();
        popup->panel = GameObject::Create("Panel");
        popup->panel->transform()->SetParent(help->transform(), false);
        popup->panel->SetActive(false);
        teleportToken = TruckEvents::AddOnTeleportRequested([this](Ref<GameObject> t) { teleports.push_back(t); });
    }
    void TearDown() override {
        // The handler captures this fixture, so it has to be gone before the fixture is; a later
        // event would otherwise write into a destroyed vector.
        TruckEvents::RemoveOnTeleportRequested(teleportToken);
        CareerTest::TearDown();
    }
    void SelectJob(bool trailerAttached) {
        auto job = std::make_shared<DeliveryJob>();
        job->cargo = ScriptableObject::CreateInstance<CargoDefinition>();
        job->pickup = ScriptableObject::CreateInstance<DeliveryPoint>();
        job->destination = ScriptableObject::CreateInstance<DeliveryPoint>();
        job->trailerAttached = trailerAttached;
        profile->currentJob = job;
    }
    void EnterTrigger(Ref<GameObject> target) { TruckEvents::GetInstance()->RaiseOnTutorialTrigger(std::move(target)); }
    // An empty string stands for no page, which lets the tests compare both outcomes with one
    // expression.
    std::string PageOnScreen() const { return window->currentPage ? window->currentPage->id : std::string(); }

    Ref<TutorialManager> tutorials;
    Ref<TutorialWindow> window;
    Ref<GameObject> canvas;
    Ref<TutorialPopupListener> popup;
    std::vector<Ref<GameObject>> teleports;
    HandlerToken teleportToken;
};

TEST_F(PopupPanelTest, ShowCachesTheRectOnceAndLeavesThePopupActiveAndLastAmongItsSiblings) {
    // The rect is looked up on the first Show, not when the component is added.
    EXPECT_FALSE(popup->rectTransform);
    popup->Show();
    ASSERT_TRUE(popup->rectTransform);
    const Ref<RectTransform> cached = popup->rectTransform;
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(popup->transform()->GetSiblingIndex(), 1);
    popup->Show();
    EXPECT_EQ(popup->rectTransform, cached);
    EXPECT_TRUE(popup->IsShown());
    EXPECT_EQ(popup->transform()->GetSiblingIndex(), 1);
}

TEST_F(PopupPanelTest, AHelpTriggerShowsThePageAndThePopupOnlyForASelectedJobWithoutItsTrailer) {
    struct Case {
        const char* name;
        bool withProfile;
        bool job;
        bool trailer;
        bool shown;
    };
    // Each of the first three rows breaks one condition: a profile on the manager, a selected job,
    // and a trailer not yet attached. Only the last row meets them together.
    const Case cases[] = {{"no profile", false, false, false, false},
                          {"empty job", true, false, false, false},
                          {"trailer attached", true, true, true, false},
                          {"selected job, no trailer", true, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case may have left behind: the open popup and page, the stored
        // preferences and the record of shown hints. A hint already on record could otherwise
        // decide the outcome in place of the row's own conditions.
        popup->Hide();
        window->Close();
        PlayerPrefs::DeleteAll();
        profile->GetShownHints()->Clear();
        profile->currentJob = nullptr;
        if (c.job) SelectJob(c.trailer);
        manager->profile = c.withProfile ? profile : nullptr;
        Ref<GameObject> target = GameObject::Create("Target");
        EnterTrigger(target);
        EXPECT_EQ(popup->IsShown(), c.shown);
        EXPECT_EQ(PageOnScreen(), c.shown ? std::string(TutorialPopupListener::kHelpPage) : std::string());
        if (c.shown) {
            EXPECT_EQ(popup->triggerTarget, target);
        }
        // Restores the manager's profile before the next row, since only the "no profile" row
        // should run without it.
        manager->profile = profile;
    }
    EXPECT_TRUE(teleports.empty()) << "entering a trigger moves nothing";
}

TEST_F(PopupPanelTest, ThePlainTriggerAndAnActiveTruckChangeHideThePopup) {
    SelectJob(false);
    EnterTrigger(GameObject::Create("Target"));
    ASSERT_TRUE(popup->IsShown());
    TruckEvents::GetInstance()->RaiseOnTutorialTriggerPlain();
    EXPECT_FALSE(popup->IsShown());
    // Shown directly, without a trigger, so the active truck change is the only event that can
    // hide it here.
    popup->Show();
    GameEvents::GetInstance()->RaiseOnActiveTruckChanged(false);
    EXPECT_FALSE(popup->IsShown());
}

TEST_F(PopupPanelTest, AcceptRaisesTheTeleportWithTheKeptPayloadHidesAndShowsTheSecondPage) {
    SelectJob(false);
    Ref<GameObject> target = GameObject::Create("Target");
    EnterTrigger(target);
    // Accepting hands on the object kept from the trigger event, hides the popup and replaces the
    // help page with the follow-up page.
    popup->OnAccept();
    ASSERT_EQ(teleports.size(), 1u);
    EXPECT_EQ(teleports[0], target);
    EXPECT_FALSE(popup->IsShown());
    EXPECT_EQ(PageOnScreen(), TutorialPopupListener::kAfterMovePage);

    popup->triggerTarget = nullptr;
    popup->OnAccept();
    ASSERT_EQ(teleports.size(), 2u);
    EXPECT_FALSE(teleports[1]) << "a null payload is handed on";
}

// The committed world's location holding a help zone, loaded on its own with the zone's bottom on
// the ground at the origin, and the content's truck held still (kinematic) and moved in steps.
class HelpZoneSceneTest : public PopupPanelTest {
protected:
    void SetUp() override {
        PopupPanelTest::SetUp();
        // The asset folder and the physics settings have to be in place before the scene and the
        // truck prefab are loaded and stepped.
        Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
        Physics::ApplyContentSettings();
        namespace fs = std::filesystem;
        nlohmann::json location, zone;
        for (const auto& entry : fs::directory_iterator(fs::path(LONGHAUL_ASSETS_DIR) / "world")) {
            // A result of 0 from rfind with start 0 means the name begins with the prefix; other
            // files in the folder are skipped unparsed.
            if (entry.path().filename().string().rfind("Tile_", 0) != 0) continue;
            const nlohmann::json tile = nlohmann::json::parse(std::ifstream(entry.path()));
            // Looks for the zone among the direct children of each top-level object and keeps the
            // parent too, because the parent is what the trigger offers as its target. There is no
            // early exit, so if several zones exist the last one visited is used.
            for (const auto& object : tile["objects"]) {
                for (const auto& child : object.value("children", nlohmann::json::array())) {
                    for (const auto& component : child.value("components", nlohmann::json::array())) {
                        if (component["type"] == "TutorialTriggerZone") {
                            location = object;
                            zone = child;
                        }
                    }
                }
            }
        }
        // A fatal failure here ends the set-up, and gtest then skips the test body.
        ASSERT_TRUE(location.is_object()) << "no location of the committed world has a help zone";
        for (const auto& component : zone["components"]) {
            if (component["type"] == "BoxCollider") halfHeight = 0.5f * component["fields"]["size"][1].get<float>();
        }
        const auto& p = zone["position"];
        // Moves the parent by the opposite of the zone's local offset. With the zone at (5, 2, 3)
        // and a box 4 high, the location goes to (-5, 0, -3), which puts the zone's centre at (0,
        // 2, 0) and its bottom at 0. The sum assumes a location without rotation or scaling.
        location["position"] = {-p[0].get<float>(), halfHeight - p[1].get<float>(), -p[2].get<float>()};
        // The process id keeps test processes running at the same time from sharing a file.
        const fs::path file = fs::temp_directory_path() / ("helpzone-" + std::to_string(::getpid()) + ".scene.json");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before it is loaded.
        std::ofstream(file) << nlohmann::json{{"objects", {location}}}.dump();
        std::string error;
        const engine::Scene scene = SceneManager::CreateScene("Depot");
        const bool loaded = SceneFile::LoadInto(file, scene.handle(), error);
        // Removed before the assertion, so a failed load leaves no file behind.
        fs::remove(file);
        ASSERT_TRUE(loaded) << error;
        for (const Ref<GameObject>& root : scene.GetRootGameObjects()) {
            if (root->name() == location["name"].get<std::string>()) locationObject = root;
        }
        ASSERT_TRUE(locationObject);
        Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/trucks/StarterTruck");
        ASSERT_TRUE(prefab);
        truck = Object::Instantiate(prefab);
        // A kinematic body ignores gravity and contact forces, so the truck stays exactly where
        // MoveTruck puts it.
        truck->GetComponent<Rigidbody>()->SetIsKinematic(true);
        // Starting outside makes the first move to the origin a real entry into the zone.
        MoveTruck(kOutside);
    }

    // The truck's origin on the ground at (x, z), and a few physics steps.
    void MoveTruck(const Vector3& at) {
        // Only x and z are taken from the argument; the height is held at 0. The wait below is ten
        // frames of 0.02 s, enough for the overlap to be noticed.
        truck->transform()->SetPosition(Vector3(at.x, 0.0f, at.z));
        Seconds(0.2, 0.02);
    }

    static constexpr Vector3 kOutside{0.0f, 0.0f, -40.0f};
    float halfHeight = 0.0f;
    Ref<GameObject> locationObject;
    Ref<GameObject> truck;
};

TEST_F(HelpZoneSceneTest, TheTruckWithoutItsTrailerIsOfferedTheLocationAndOnlyWhileInside) {
    SelectJob(false);
    MoveTruck(Vector3());
    ASSERT_TRUE(popup->IsShown()) << "the truck's cab set off no help trigger";
    // The target is the whole location, not the zone child that the truck touched.
    EXPECT_EQ(popup->triggerTarget, locationObject);
    EXPECT_EQ(PageOnScreen(), TutorialPopupListener::kHelpPage);
    MoveTruck(kOutside);
    EXPECT_FALSE(popup->IsShown());

    // Coupled, the same way in and out shows nothing.
    window->Close();
    // Forgets the page shown in the first half. If it stayed on record, the second half could pass
    // for that reason instead of for the attached trailer.
    profile->GetShownHints()->Clear();
    PlayerPrefs::DeleteAll();
    SelectJob(true);
    MoveTruck(Vector3());
    EXPECT_FALSE(popup->IsShown());
    EXPECT_EQ(PageOnScreen(), std::string());
    MoveTruck(kOutside);
    EXPECT_FALSE(popup->IsShown());
    EXPECT_TRUE(teleports.empty());
}

}  // namespace
}  // namespace longhaul
