// The in-scene popup base and the help popup: front placement, the help trigger's conditions, the
// hiding events and the accepted move.
#include <gtest/gtest.h>

#include "game/career/CargoDefinition.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/ShownHintsRecord.h"
#include "game/ui/PopupPanel.h"
#include "support/GameFixture.h"
#include "support/TutorialFixture.h"

namespace longhaul {
namespace {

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
        GameObject::Create("Other")->transform()->SetParent(canvas->transform(), false);
        popup = help->AddComponent<TutorialPopupListener>();
        popup->panel = GameObject::Create("Panel");
        popup->panel->transform()->SetParent(help->transform(), false);
        popup->panel->SetActive(false);
        teleportToken = TruckEvents::AddOnTeleportRequested([this](Ref<GameObject> t) { teleports.push_back(t); });
    }
    void TearDown() override {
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
    std::string PageOnScreen() const { return window->currentPage ? window->currentPage->id : std::string(); }

    Ref<TutorialManager> tutorials;
    Ref<TutorialWindow> window;
    Ref<GameObject> canvas;
    Ref<TutorialPopupListener> popup;
    std::vector<Ref<GameObject>> teleports;
    HandlerToken teleportToken;
};

TEST_F(PopupPanelTest, ShowCachesTheRectOnceAndLeavesThePopupActiveAndLastAmongItsSiblings) {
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
    const Case cases[] = {{"no profile", false, false, false, false},
                          {"empty job", true, false, false, false},
                          {"trailer attached", true, true, true, false},
                          {"selected job, no trailer", true, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
    popup->Show();
    GameEvents::GetInstance()->RaiseOnActiveTruckChanged(false);
    EXPECT_FALSE(popup->IsShown());
}

TEST_F(PopupPanelTest, AcceptRaisesTheTeleportWithTheKeptPayloadHidesAndShowsTheSecondPage) {
    SelectJob(false);
    Ref<GameObject> target = GameObject::Create("Target");
    EnterTrigger(target);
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

}  // namespace
}  // namespace longhaul
