#pragma once
// The missions window's opened event, which hands the window's chosen object. It stands here, below
// the screens, so that the world's route indicator can listen without knowing the window.
#include <functional>

#include "game/Platform.h"
#include "game/core/HubEvent.h"

namespace longhaul {

using MissionsWindowOpenedHandler = std::function<void(Ref<Object> chosen)>;

struct MissionsWindowEvents {
    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnOpened, MissionsWindowOpenedHandler)

    // Main thread only, as every raise.
    static void RaiseOnOpened(Ref<Object> chosen) { OnOpened.Raise(std::move(chosen)); }
};

}  // namespace longhaul
