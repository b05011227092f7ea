#pragma once
// The missions window. So far only its opened event, which hands the window's chosen object.
#include <functional>

#include "game/Platform.h"
#include "game/core/HubEvent.h"

namespace longhaul {

using MissionsWindowOpenedHandler = std::function<void(Ref<Object> chosen)>;

class MissionsWindow {
public:
    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnOpened, MissionsWindowOpenedHandler)

    // Main thread only, as every raise.
    static void RaiseOnOpened(Ref<Object> chosen) { OnOpened.Raise(std::move(chosen)); }
};

}  // namespace longhaul
