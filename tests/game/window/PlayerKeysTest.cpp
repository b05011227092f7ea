// Keys pressed in the window (SDL's event queue) drive the player's truck as the same keys set
// headless in the input state do, frame for frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/HeadlessSession.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"
#include "platform/window/SdlWindow.h"
#include "support/window/ContentWindowFixture.h"

namespace longhaul::test {
namespace {

using namespace engine;

constexpr double kStep = 0.02;

// The keys of the run: the starter held, then the throttle, then the throttle with a left turn.
struct Press {
    int frame;
    SDL_Keycode sdl;
    KeyCode key;
    bool down;
};
const std::vector<Press> kPresses = {
    {1, SDLK_i, KeyCode::I, true},          {76, SDLK_i, KeyCode::I, false},
    {80, SDLK_UP, KeyCode::UpArrow, true},  {300, SDLK_LEFT, KeyCode::LeftArrow, true},
    {400, SDLK_LEFT, KeyCode::LeftArrow, false},
};
constexpr int kFrames = 450;

// The window is opened by the test, after the headless run.
class PlayerKeysTest : public engine::test::DisplayTest {
protected:
    // The truck's position after every frame; `press` feeds each key before its frame.
    std::vector<Vector3> Run(const std::function<void(const Press&)>& press, const std::function<void()>& beforeFrame) {
        Engine::Reset(dataDir());
        UseContentSettings();
        Ref<HeadlessSession> session = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
        session->output = [](const std::string&) {};
        session->playsCareer = false;
        session->playerDrives = true;
        EXPECT_TRUE(SceneManager::LoadScene("TestGround"));
        std::vector<Vector3> positions;
        for (int frame = 0; frame < kFrames; ++frame) {
            for (const Press& p : kPresses)
                if (p.frame == frame) press(p);
            if (beforeFrame) beforeFrame();
            PlayerLoop::RunFrame(kStep);
            Ref<GameObject> truck = GameObject::Find("StarterTruck");
            positions.push_back(truck ? truck->transform()->position() : Vector3::zero);
        }
        return positions;
    }
};

TEST_F(PlayerKeysTest, QueuedWindowKeysDriveTheTruckAsKeysSetHeadlessDo) {
    const std::vector<Vector3> headless = Run([](const Press& p) { Input::SetKey(p.key, p.down); }, {});

    std::string error;
    std::unique_ptr<SdlWindow> window = SdlWindow::Open({320, 240, false}, error);
    ASSERT_TRUE(window) << error;
    SdlInput input(*window);
    const std::vector<Vector3> windowed = Run(
        [](const Press& p) {
            SDL_Event event{};
            event.type = p.down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.state = p.down ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.sym = p.sdl;
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        },
        [&input] { input.PollEvents(); });

    ASSERT_EQ(headless.size(), windowed.size());
    // The two runs share one process, so allocation order (and with it the order of a few
    // contact lists) can differ between them under the sanitizers: positions agree to a
    // millimetre rather than to the bit. Bit-exact repeats across processes are the drive-parity
    // test's.
    for (size_t i = 0; i < headless.size(); ++i) {
        ASSERT_LT(Vector3::Distance(headless[i], windowed[i]), 1e-3f) << "frame " << i;
    }
    // The truck pulled away and turned: it moved forward, and to the left of its first line.
    const Vector3 moved = headless.back() - headless.front();
    EXPECT_GT(moved.magnitude(), 10.0f);
    const Vector3 straight = headless[299] - headless.front();
    const Vector3 afterTurn = headless.back() - headless[299];
    EXPECT_LT(Vector3::Cross(straight, afterTurn).y, 0.0f) << "the truck did not turn left";
}

}  // namespace
}  // namespace longhaul::test
