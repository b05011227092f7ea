// The HUD's pause and menu buttons clicked with the mouse in the window (SDL's event queue): the
// pause button holds the game, time and the career clock with it, and lets it go on at the second
// click; the menu button leaves the drive for the menu scene.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/flow/DrivePlayer.h"
#include "game/flow/DriveScript.h"
#include "game/flow/GameManager.h"
#include "game/flow/HeadlessSession.h"
#include "game/ui/HudController.h"
#include "game/ui/TutorialTriggers.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/FileUtil.h"
#include "platform/io/Screen.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/window/Screenshot.h"
#include "platform/window/SdlWindow.h"
#include "support/window/ContentWindowFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

constexpr double kStep = 0.02;

class HudPauseMenuWindowTest : public ContentWindowTest {
protected:
    void SetUp() override {
        ContentWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        input_ = std::make_unique<SdlInput>(*window_);
        input_->PollEvents();  // what the window system queued on its own
        PlayerLoop::AddHook(LoopPhase::FrameStart, [this] { input_->PollEvents(); });
    }
    void TearDown() override {
        input_.reset();
        ContentWindowTest::TearDown();
    }

    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    static void Frames(int count) {
        for (int i = 0; i < count; ++i) PlayerLoop::RunFrame(kStep);
    }

    // A new career standing in the driving scene with its HUD, as the play command starts one.
    Ref<HudController> StartCareer() {
        std::string error;
        std::optional<DriveScript> script = DriveScriptReader::Parse(R"({ "source": "Tilt", "end": 600 })", "hold.json", error);
        EXPECT_TRUE(script) << error;
        if (!script) return {};
        session_ = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
        session_->output = [](const std::string&) {};
        session_->forceNewCareer = true;
        session_->PlayDrive(*script);
        EXPECT_TRUE(SceneManager::LoadScene(0));
        for (int i = 0; i < int(120.0 / kStep) && !session_->failed(); ++i) {
            PlayerLoop::RunFrame(kStep);
            Ref<GameManager> manager = GameManager::GetInstance();
            if (!session_->drivePlayer() || !session_->drivePlayer()->truck() || !manager || !manager->tripActive) continue;
            if (Ref<HudController> hud = Object::FindObjectOfType<HudController>()) {
                // The first drive's tutorial page is read and closed, as a player does first.
                for (int k = 0; k < 50; ++k) {
                    for (const Ref<TutorialCloseButton>& close : Object::FindObjectsOfType<TutorialCloseButton>())
                        close->OnClick();
                    Frames(1);
                }
                return hud;
            }
        }
        ADD_FAILURE() << "the driving scene's HUD never came up";
        return {};
    }

    // A left click at the middle of the HUD object `path` where the window draws it.
    void ClickOn(const Ref<HudController>& hud, const std::string& path) {
        Ref<Transform> found = hud->transform()->Find(path);
        ASSERT_TRUE(found) << path;
        std::optional<Vector2> centre;
        for (const UIDrawRecord& record : UIDrawList::records()) {
            if (record.graphic && record.graphic->gameObject() == found->gameObject() && record.raycast)
                centre = record.rect.center();
        }
        ASSERT_TRUE(centre) << path << " is not drawn as a raycast target";
        // Screen pixels from the bottom left; the window's from the top left.
        const float toWindow = float(kWidth) / float(Screen::width());
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.x = int(centre->x * toWindow);
        move.motion.y = int((float(Screen::height()) - centre->y) * toWindow);
        Push(move);
        Frames(1);
        for (bool down : {true, false}) {
            SDL_Event button{};
            button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            button.button.button = SDL_BUTTON_LEFT;
            button.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            button.button.x = move.motion.x;
            button.button.y = move.motion.y;
            Push(button);
            Frames(1);
        }
    }

    static int Clock() { return CareerContext::Get()->profile->GetStats()->clock; }

    std::unique_ptr<SdlInput> input_;
    Ref<HeadlessSession> session_;
};

TEST_F(HudPauseMenuWindowTest, PauseHoldsTheGameUntilTheSecondClickAndMenuLeavesForTheMenu) {
    Ref<HudController> hud = StartCareer();
    ASSERT_TRUE(hud);
    Ref<GameManager> manager = GameManager::GetInstance();
    ASSERT_TRUE(manager);
    ASSERT_EQ(Time::timeScale(), 1.0f);

    ClickOn(hud, "Pause");
    EXPECT_TRUE(manager->IsPaused());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    const int clock = Clock();
    const double gameTime = Time::timeAsDouble();
    Frames(int(6.0 / kStep));
    EXPECT_EQ(Clock(), clock) << "the career clock went on while paused";
    EXPECT_EQ(Time::timeAsDouble(), gameTime);

    renderer_->DrawFrame();
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(renderer_->ReadFrame(rgba, width, height));
    const std::string png = std::string(LONGHAUL_TEST_OUTPUT_DIR) + "/hud-paused.png";
    EXPECT_TRUE(FileUtil::WriteAllBytes(png, EncodeFramePng(rgba, width, height))) << png;

    ClickOn(hud, "Pause");
    EXPECT_FALSE(manager->IsPaused());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    Frames(int(6.0 / kStep));
    EXPECT_GT(Clock(), clock) << "the career clock stood after the second click";

    ClickOn(hud, "Menu");
    Frames(5);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), std::string(GameManager::kMenuSceneName));
    EXPECT_FALSE(Object::FindObjectOfType<HudController>()) << "the driving scene's HUD is still loaded";
    if (Ref<GameManager> kept = GameManager::GetInstance()) {
        EXPECT_FALSE(kept->tripActive);
    }
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace
}  // namespace longhaul::test
