// The menu's start window: typing a name and clicking New career or Continue.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/flow/StartWindow.h"
#include "platform/ui/PointerEvents.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

class StartWindowTest : public StartupTest {
protected:
    // The window over a menu starter, as the menu scene holds it; Start binds the buttons.
    void OpenWindow() {
        starter = GameObject::Create("Starter")->AddComponent<GameStarter>();
        Ref<GameObject> root = GameObject::Create("StartWindow");
        window = root->AddComponent<StartWindow>();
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
        SceneManager::LoadScene("Menu");
        Frames(1);
    }
}

}  // namespace
}  // namespace longhaul::test
