// The game scene's HUD as the window draws it: on canvases, inside a 1280 x 720 screen, with its
// read-outs, bars and buttons in the frame's interface draw list, texts that fit their rectangles
// and do not overlap, no untinted plain image, and the popups hidden until they are needed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/screens/MeterARecoveryPopup.h"
#include "game/screens/TimeSkipOverlay.h"
#include "game/screens/TutorialWindow.h"
#include "game/ui/HudController.h"
#include "game/ui/ServicePopups.h"
#include "game/ui/TutorialPageView.h"
#include "game/ui/RouteInfoView.h"
#include "game/ui/TutorialData.h"
#include "platform/assets/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Screen.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// The fixture loads the gameplay scene, runs two frames and builds the interface draw list, and
// the tests then look at the HUD from two sides. Drawn() gives the records of the last build keyed
// by object path, while Find() reaches scene objects by the same kind of path whether or not they
// are drawn. A test that changes texts, activates objects or opens a page has to build the list
// again before it calls Drawn(), or it reads the earlier state. The last test needs no draw list
// and compares object references only.
constexpr const char* kRoots[] = {"Hud", "HudInstruments", "RouteInfo"};

// Walks the parents up to the scene root and puts each name in front, so a path starts with the
// root object's name, which is what kRoots is matched against: "Fill" under "TruckDamage" under
// "Hud" gives "Hud/TruckDamage/Fill".
std::string PathOf(const Transform& t) {
    std::string path = t.gameObject()->name();
    for (const Transform* p = t.parentRaw(); p; p = p->parentRaw()) path = p->gameObject()->name() + "/" + path;
    return path;
}

// The width and height of the shared area are negative when the rectangles lie apart. Both must
// exceed half a unit, so rectangles that touch or meet by rounding do not count: spans 0 to 100
// and 99.6 to 150 share only 0.4.
bool Overlap(const Rect& a, const Rect& b) {
    const float w = std::min(a.xMax(), b.xMax()) - std::max(a.x, b.x);
    const float h = std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y);
    return w > 0.5f && h > 0.5f;
}

class HudLayoutTest : public GameTest {
protected:
    // The content pack and the screen size are set before the scene loads, and the list is built
    // last so that it holds the loaded HUD. If the scene fails to load, the assertion leaves SetUp
    // early and the test body is not run.
    void SetUp() override {
        GameTest::SetUp();
        UseContentPack();
        Screen::SetSize(1280, 720);
        ASSERT_TRUE(SceneManager::LoadScene("Gameplay"));
        Frames(2);
        UIDrawList::Build();
    }

    // The HUD's records of the frame by the drawn object's path (a prefab instance's clone
    // suffix left out).
    std::map<std::string, UIDrawRecord> Drawn() const {
        std::map<std::string, UIDrawRecord> drawn;
        for (const UIDrawRecord& record : UIDrawList::records()) {
            // The path comes from the graphic's transform, so a record without a graphic cannot be
            // keyed.
            if (!record.graphic) continue;
            std::string path = PathOf(*record.graphic->transform());
            // The suffix is 8 characters with its leading space. Only the first one in a path is
            // removed, so "Hud/HudButtons (Clone)/Horn" becomes "Hud/HudButtons/Horn".
            if (const size_t clone = path.find(" (Clone)"); clone != std::string::npos) path.erase(clone, 8);
            // The added slash keeps "HudInstruments/..." from matching the root "Hud". When a path
            // occurs more than once, emplace keeps its first record, so the map's size counts
            // distinct paths.
            for (const char* root : kRoots)
                if (path == root || path.rfind(std::string(root) + "/", 0) == 0) drawn.emplace(path, record);
        }
        return drawn;
    }
    // The first segment names the root object and the rest is looked up relative to it; a path
    // without a slash returns the root itself. The result is null when either lookup fails.
    static Ref<GameObject> Find(const std::string& path) {
        const size_t slash = path.find('/');
        const Ref<GameObject> root = GameObject::Find(path.substr(0, slash));
        if (!root || slash == std::string::npos) return root;
        const Ref<Transform> t = root->transform()->Find(path.substr(slash + 1));
        return t ? t->gameObject() : nullptr;
    }
};

TEST_F(HudLayoutTest, TheDrivingReadoutsBarsAndButtonsAreDrawnInsideTheScreen) {
    const std::map<std::string, UIDrawRecord> drawn = Drawn();
    for (const char* path : {"HudInstruments/Readouts/Speed/Value", "HudInstruments/Readouts/Speed/Unit",
                             "HudInstruments/GearPanel/Label", "HudInstruments/GearPanel/LabelShadow",
                             "HudInstruments/Readouts/Rpm", "HudInstruments/Readouts/SpeedLimit",
                             "HudInstruments/Readouts/Damage/Truck", "HudInstruments/Readouts/Fuel",
                             "HudInstruments/Readouts/Fuel/Fill", "HudInstruments/Readouts/MeterA",
                             "HudInstruments/Readouts/MeterB", "HudInstruments/Readouts/Clock/Time",
                             "Hud/TruckDamage/Fill", "Hud/TruckDamage/Value", "Hud/MeterA/Fill", "Hud/NoCargo",
                             "Hud/SideMenu/PayAndRest", "Hud/MenuToggle", "Hud/Pause", "RouteInfo/Distance",
                             "RouteInfo/Time", "Hud/HudButtons/Engine", "Hud/HudButtons/CruiseControl",
                             "Hud/HudButtons/Horn", "Hud/HudButtons/TurnSignals/Left",
                             "Hud/HudButtons/TurnSignals/Right", "Hud/HudButtons/Ignition/Stopped",
                             "Hud/HudButtons/SpeedHold"}) {
        EXPECT_TRUE(drawn.count(path)) << path << " is not drawn";
    }
    // Keeps the loop below from passing on a nearly empty list.
    ASSERT_GT(drawn.size(), 60u);
    const Rect screen(0, 0, 1280, 720);
    for (const auto& [path, record] : drawn) {
        SCOPED_TRACE(path);
        // Half a pixel of tolerance on each side absorbs rounding in the layout.
        EXPECT_GE(record.rect.x, screen.x - 0.5f);
        EXPECT_GE(record.rect.y, screen.y - 0.5f);
        EXPECT_LE(record.rect.xMax(), screen.xMax() + 0.5f);
        EXPECT_LE(record.rect.yMax(), screen.yMax() + 0.5f);
        // A plain image shows its colour: white is the untinted default, never a HUD colour.
        if (dynamic_cast<const Image*>(record.graphic) && !record.sprite && record.color.a > 0.0f) {
            EXPECT_FALSE(record.color.r == 1.0f && record.color.g == 1.0f && record.color.b == 1.0f)
                << "a plain white square";
        }
    }
    // The popups and panels that wait for their events are not drawn.
    for (const char* path : {"Hud/HelpPopup/Panel", "Hud/RepairPopup/Panel", "Hud/ParkingPopup/Panel",
                             "Hud/RestWarning/Panel", "Hud/RecoveryPopup/Panel", "Hud/TutorialWindow/Popup",
                             "Hud/TimeSkipOverlay", "Hud/MeterWarning", "Hud/SideMenu/Pickup", "Hud/SideMenu/Offer",
                             "Hud/SideMenu/Relocation", "Hud/CargoDamage/Fill"}) {
        EXPECT_FALSE(drawn.count(path)) << path << " is drawn before its event";
    }
}

TEST_F(HudLayoutTest, EveryHudTextFitsItsRectangleAndNoTwoTextsOverlap) {
    // The written read-outs at their widest, beside the scene's own captions and labels.
    const std::map<std::string, std::string> widest = {
        {"HudInstruments/Readouts/Speed/Value", "188"},  {"HudInstruments/Readouts/Speed/Unit", "km/h"},
        {"HudInstruments/Readouts/SpeedUnit", "km/h"},   {"HudInstruments/Readouts/SpeedLimit", "130"},
        {"HudInstruments/Readouts/Damage/Truck", "100%"}, {"HudInstruments/Readouts/Damage/CargoPanel/Cargo", "100%"},
        {"HudInstruments/Readouts/MeterA", "100%"},      {"HudInstruments/Readouts/MeterB", "100%"},
        {"HudInstruments/Readouts/Clock/Day", "Wednesday"}, {"HudInstruments/Readouts/Clock/Time", "12:59 PM"},
        {"HudInstruments/GearPanel/Label", "R"},         {"HudInstruments/GearPanel/LabelShadow", "R"},
        {"Hud/TruckDamage/Value", "100%"},               {"Hud/CargoDamage/Value", "100%"},
        {"Hud/CargoLabel", "Cargo"},                     {"RouteInfo/Distance", "1234.5"},
        {"RouteInfo/Unit", "km"},                        {"RouteInfo/Time", RouteInfoView::FormatTime(35999)},
    };
    for (const auto& [path, value] : widest) {
        const Ref<GameObject> object = Find(path);
        ASSERT_TRUE(object) << path;
        const Ref<Text> text = object->GetComponent<Text>();
        ASSERT_TRUE(text) << path;
        // No frame runs between here and the checks, so the HUD's own updates get no turn to write
        // other values over these.
        text->SetText(value);
    }
    // Shown once a trailer is coupled.
    Find("Hud/CargoDamage")->SetActive(true);
    Find("HudInstruments/Readouts/Damage/CargoPanel")->SetActive(true);
    Find("Hud/NoCargo")->SetActive(false);
    // The list built in SetUp still holds the old texts and lacks the objects just activated.
    UIDrawList::Build();
    std::vector<std::pair<std::string, UIDrawRecord>> texts;
    for (const auto& [path, record] : Drawn()) {
        const auto* text = dynamic_cast<const Text*>(record.graphic);
        if (!text) continue;
        // The record is copied because the map from Drawn() ends with this loop. An empty text is
        // kept for the count and the overlap check, and only its size check is skipped.
        texts.emplace_back(path, record);
        if (text->text.empty()) continue;
        // The fit is measured against the text's own rectangle, while the overlap check further
        // down uses the records' rectangles.
        const Rect own = text->rectTransform()->rect();
        EXPECT_LE(text->preferredWidth(), own.width + 0.5f) << path << ": " << text->text;
        EXPECT_LE(text->preferredHeight(), own.height + 0.5f) << path << ": " << text->text;
    }
    ASSERT_GT(texts.size(), 30u);
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const auto& [a, ra] = texts[i];
            // A pair is exempt only when both text and parent are the same, as with the two "R"
            // labels under GearPanel. The "100%" of TruckDamage and CargoDamage have different
            // parents and are still compared.
            const auto& [b, rb] = texts[j];
            // The gear's shadow lies under its label.
            if (*ra.text == *rb.text && ra.graphic->transform()->parentRaw() == rb.graphic->transform()->parentRaw())
                continue;
            EXPECT_FALSE(Overlap(ra.rect, rb.rect)) << a << " overlaps " << b;
        }
    }
}

TEST_F(HudLayoutTest, EveryTutorialPageFitsThePopupItIsShownIn) {
    const Ref<TutorialWindow> window = TutorialWindow::GetInstance();
    ASSERT_TRUE(window);
    const std::vector<Ref<TutorialData>> pages = Resources::LoadAll<TutorialData>("ui/tutorials");
    // Without a minimum, an empty folder would let the loop pass with nothing checked.
    ASSERT_GE(pages.size(), 10u);
    const Ref<GameObject> shown = Find("Hud/TutorialWindow/Popup/Text");
    ASSERT_TRUE(shown);
    const Ref<Text> text = shown->GetComponent<Text>();
    for (const Ref<TutorialData>& page : pages) {
        SCOPED_TRACE(page->id);
        window->Show(page);
        UIDrawList::Build();
        // Stops here if the popup holds another text, since the measurements below would then say
        // nothing about this page.
        ASSERT_EQ(text->text, page->text);
        const Rect own = text->rectTransform()->rect();
        EXPECT_LE(text->preferredWidth(), own.width) << "a line of the page is wider than its popup";
        EXPECT_LE(text->preferredHeight(), own.height);
        // Has to come before Close(), while the list built with this page open is current.
        EXPECT_TRUE(Drawn().count("Hud/TutorialWindow/Popup/Continue")) << "a page a person cannot close";
        window->Close();
    }
}

// The HUD and the rest shop item hold the rest screens through the views they implement: the
// scene's references still reach the screens' own objects.
TEST_F(HudLayoutTest, TheHudAndTheRestShopItemReachTheRestScreensOfTheScene) {
    Ref<HudController> hud = Object::FindObjectOfType<HudController>();
    // Passing true includes inactive objects, which the rest screens are until their events; the
    // HUD controller itself is looked up without it and so has to be active.
    Ref<MeterAShopItem> shopItem = Object::FindObjectOfType<MeterAShopItem>(true);
    Ref<TimeSkipOverlay> overlay = Object::FindObjectOfType<TimeSkipOverlay>(true);
    Ref<MeterARecoveryPopup> popup = Object::FindObjectOfType<MeterARecoveryPopup>(true);
    ASSERT_TRUE(hud && shopItem && overlay && popup);
    // The two references have different static types, so the raw pointers are compared to show
    // that both lead to the same object.
    EXPECT_EQ(hud->timeSkipOverlay.get(), overlay.get());
    EXPECT_EQ(hud->meterRecoveryPopup.get(), popup.get());
    EXPECT_EQ(shopItem->timeSkipOverlay.get(), overlay.get());
    EXPECT_EQ(TutorialPageView::GetInstance().get(), TutorialWindow::GetInstance().get());
    // The comparison above would also hold if both instances were null, so one of them is checked
    // to exist.
    EXPECT_TRUE(TutorialPageView::GetInstance());
}

}  // namespace
}  // namespace longhaul::test
