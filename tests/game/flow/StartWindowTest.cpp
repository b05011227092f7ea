// The menu's start window: typing a name and clicking New career or Continue.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/flow/StartWindow.h"
#include "game/ui/RateAppPopup.h"
#include "platform/io/PlayerPrefs.h"
#include "platform/ui/PointerEvents.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// Assembles a start window from bare game objects, clicks its buttons directly and checks which
// career becomes current and which scene is active. OpenWindow wires the window and runs the frame
// that makes it usable, so it precedes every click. Where a last career is needed, SaveLastCareer
// runs before OpenWindow, so the window opens with that career already in the slot. Tests that
// reach the game scene more than once load the menu again after each pass.
class StartWindowTest : public StartupTest {
protected:
    // The window over a menu starter, as the menu scene holds it; Start binds the buttons.
    void OpenWindow() {
        starter = GameObject::Create("Starter")->AddComponent<GameStarter>();
        Ref<GameObject> root = GameObject::Create("StartWindow");
        window = root->AddComponent<StartWindow>();
        // The fields must be filled before the frame below: Start can bind only the buttons it
        // finds there.
        window->nameField = GameObject::Create("Name")->AddComponent<InputField>();
        window->newCareerButton = GameObject::Create("New career")->AddComponent<Button>();
        window->continueButton = GameObject::Create("Continue")->AddComponent<Button>();
        window->starter = starter;
        Frames(1);  // Start binds the buttons
    }
    static void Click(const Ref<Button>& button) { button->OnPointerClick(PointerEventData{}); }

    // A saved career that the slot names as the last one.
    std::shared_ptr<PlayerProfile> SaveLastCareer(const std::string& name) {
        auto career = GameStarter::CreateNewProfile(name);
        SaveStore::GetInstance().SaveProfile(career);
        // With the manager's profile cleared, a career that is current after a click was put there
        // by that click, and a refused click can be checked as leaving none.
        manager->profile = nullptr;
        return career;
    }

    Ref<GameStarter> starter;
    Ref<StartWindow> window;
};

TEST_F(StartWindowTest, TypingANameAndClickingNewCareerStartsItAndLoadsTheGame) {
    OpenWindow();
    EXPECT_FALSE(window->continueButton->interactable) << "no last career to continue";
    Ref<InputField> field = window->nameField;
    field->OnSelect();  // clicked into
    // The newline plays the Enter key: it ends the typing and must not become part of the name.
    field->Type("Ann\n");
    EXPECT_EQ(field->text(), "Ann");
    Click(window->newCareerButton);
    ASSERT_TRUE(currentProfile());
    EXPECT_EQ(currentProfile()->GetName(), "Ann");
    EXPECT_EQ(slot->GetProfileId(), currentProfile()->GetId());
    EXPECT_TRUE(IsActive("Game"));
}

TEST_F(StartWindowTest, NewCareerWithoutANameDoesNothing) {
    OpenWindow();
    // Kept to show that the click changes no scene; the name field is left as it was created.
    const Scene before = SceneManager::GetActiveScene();
    Click(window->newCareerButton);
    EXPECT_FALSE(currentProfile());
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(SceneManager::GetActiveScene(), before);
}

TEST_F(StartWindowTest, ContinueTakesUpTheLastCareerAndNewCareerLeavesItSaved) {
    struct Case {
        bool clickNew;
        const char* typed;
    };
    // Continue runs with an empty field and with "Other" typed, and both must give Bea's career;
    // only New career uses its text, "Dee".
    for (const Case c : {Case{false, ""}, Case{false, "Other"}, Case{true, "Dee"}}) {
        SCOPED_TRACE(std::string(c.clickNew ? "New career" : "Continue") + " typed '" + c.typed + "'");
        auto last = SaveLastCareer("Bea");
        OpenWindow();
        EXPECT_TRUE(window->continueButton->interactable);
        window->nameField->SetText(c.typed);
        Click(c.clickNew ? window->newCareerButton : window->continueButton);
        ASSERT_TRUE(currentProfile());
        EXPECT_TRUE(IsActive("Game"));
        if (c.clickNew) {
            EXPECT_EQ(currentProfile()->GetName(), "Dee");
            EXPECT_NE(currentProfile()->GetId(), last->GetId());
            EXPECT_EQ(slot->GetProfileId(), currentProfile()->GetId()) << "the new career is the last one now";
            EXPECT_TRUE(std::filesystem::exists(dataDir() / last->GetId() / std::string(SaveStore::kProfileFileName)))
                << "the old one stays saved";
        } else {
            EXPECT_EQ(currentProfile()->GetId(), last->GetId());
            EXPECT_EQ(currentProfile()->GetName(), "Bea") << "the typed name does not rename it";
        }
        // Without the return to the menu, the game scene would still be active in the next pass
        // and its IsActive check would hold before the click.
        SceneManager::LoadScene("Menu");
        Frames(1);
    }
}

// A typed name that would break the game's lines starts nothing, with New career or Continue,
// and one error line says why.
TEST_F(StartWindowTest, ANameWithAControlCharacterOrBadUtf8StartsNothing) {
    for (const bool clickNew : {true, false}) {
        // The last literal is split because a hex escape takes every hex digit that follows, and
        // the A of Ann is one. The byte 0xff never occurs in UTF-8.
        for (const char* typed : {"Ann\x01", "Ann\nB", "\xff" "Ann"}) {
            SCOPED_TRACE(std::string(clickNew ? "New career" : "Continue") + " typed '" + typed + "'");
            // The New career passes come first, so they run with no career saved.
            if (!clickNew) SaveLastCareer("Bea");
            OpenWindow();
            const Scene before = SceneManager::GetActiveScene();
            // The log keeps the lines of earlier passes, so only the difference across the click
            // is compared.
            const int errors = CountLog(LogType::Error, "refuses the typed name");
            // SetText puts the newline into the text itself, where typing it would end the entry.
            window->nameField->SetText(typed);
            Click(clickNew ? window->newCareerButton : window->continueButton);
            EXPECT_FALSE(currentProfile());
            EXPECT_EQ(SceneManager::GetActiveScene(), before);
            EXPECT_EQ(CountLog(LogType::Error, "refuses the typed name") - errors, 1);
        }
    }
}

// Starting a career counts a launch; the rating asked for on the second one holds the game scene
// until the player answers.
TEST_F(StartWindowTest, StartingACareerCountsALaunchAndTheRatingHoldsTheGameSceneUntilAnswered) {
    struct Case {
        int countBefore;  // -1: no launch counted yet
        bool rated;
    };
    // The counts go from none to 1, from 1 to 2 and from 5 to 6; only the step to 2 brings up the
    // rating.
    for (const Case c : {Case{-1, false}, Case{1, true}, Case{5, false}}) {
        SCOPED_TRACE(c.countBefore);
        PlayerPrefs::DeleteAll();
        if (c.countBefore >= 0) PlayerPrefs::SetInt(RateAppPopup::kLaunchCountKey, c.countBefore);
        OpenWindow();
        Ref<RateAppPopup> popup = GameObject::Create(std::string(RateAppPopup::kObjectName))->AddComponent<RateAppPopup>();
        Ref<GameObject> rating = GameObject::Create("Rating");
        rating->transform()->SetParent(popup->transform(), false);
        // Hidden beforehand, so finding it active later shows that the click opened it.
        rating->SetActive(false);
        popup->ratingPanel = rating->AddComponent<RatingPanel>();
        window->nameField->SetText("Ann");
        Click(window->newCareerButton);
        ASSERT_TRUE(currentProfile());
        EXPECT_EQ(PlayerPrefs::GetInt(RateAppPopup::kLaunchCountKey), c.countBefore < 0 ? 1 : c.countBefore + 1);
        if (c.rated) {
            EXPECT_TRUE(rating->activeSelf());
            EXPECT_EQ(Time::timeScale(), 0.0f);
            // Frames still run at time scale 0, so a scene load that did not wait would show up
            // here.
            Frames(3);
            EXPECT_FALSE(IsActive("Game")) << "the menu stays while the rating is up";
            popup->OnLater();
            Frames(1);
            EXPECT_EQ(Time::timeScale(), 1.0f);
        }
        EXPECT_TRUE(IsActive("Game"));
        SceneManager::LoadScene("Menu");
        Frames(1);
    }
}

}  // namespace
}  // namespace longhaul::test
