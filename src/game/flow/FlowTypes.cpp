/*
 * Registers the flow's component types for reflection and installs the callbacks through which
 * CareerClock, GamePause and MenuExit reach GameClock and GameManager. Each callback looks its
 * instance up when it is called, so no reference is held between calls and a replaced instance is
 * picked up. The two switches and the menu action answer false when there is no instance, and true
 * once the request has been passed on.
 */
#include "game/flow/FlowTypes.h"

#include "game/flow/AdditiveSceneLoader.h"
#include "game/flow/BootstrapSceneLoader.h"
#include "game/flow/EditorAwareStarter.h"
#include "game/flow/FrameRateKeeper.h"
#include "game/flow/GameClock.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameSceneLoader.h"
#include "game/flow/GameStarter.h"
#include "game/flow/HeadlessSession.h"
#include "game/flow/IntroVideoPlayer.h"
#include "game/flow/LowFpsDetector.h"
#include "game/flow/SceneListLoader.h"
#include "game/flow/SceneTransition.h"
#include "game/core/CareerClock.h"
#include "game/core/GamePause.h"
#include "game/core/MenuExit.h"
#include "game/flow/StartWindow.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

void RegisterFlowTypes() {
    engine::RegisterTypes<AdditiveSceneLoader, BootstrapSceneLoader, SceneLoadEntry, SceneListLoader, SceneTransition, EditorAwareStarter, FrameRateKeeper, GameClock, GameManager, GameSceneLoader, GameStarter, HeadlessSession, IntroVideoPlayer, LowFpsDetector>();
    engine::RegisterTypes<StartWindow>();
    // Message tables only grow: the methods are added once per run.
    static const bool messages = (RegisterGameClockMessages(), RegisterGameManagerMessages(), true);
    (void)messages;
    // The clock switch for the screens below the flow (the rest overlay).
    CareerClock::SetSwitch([](bool run) {
        Ref<GameClock> clock = GameClock::GetInstance();
        if (!clock) return false;
        if (run) {
            clock->StartClock();
        } else {
            clock->StopClock();
        }
        // True means that the request was passed on, not that the clock runs: StartClock returns
        // nothing and refuses a ticksPerSecond that is not finite and above 0.
        return true;
    });
    GamePause::SetQuery([] {
        Ref<GameManager> manager = GameManager::GetInstance();
        // With no manager the answer is false, so the game then counts as not paused.
        return manager && manager->IsPaused();
    });
    GamePause::SetSwitch([](bool hold) {
        Ref<GameManager> manager = GameManager::GetInstance();
        if (!manager) return false;
        if (hold) {
            manager->Pause();
        } else {
            manager->Resume();
        }
        return true;
    });
    MenuExit::SetAction([] {
        Ref<GameManager> manager = GameManager::GetInstance();
        if (!manager) return false;
        // The menu runs in time: a game left paused is let go first.
        if (manager->IsPaused()) manager->Resume();
        manager->ExitToMenu();
        return true;
    });
}

}  // namespace longhaul
