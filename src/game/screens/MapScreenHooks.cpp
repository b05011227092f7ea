/*
 * Builds the one slot set on first use and registers its reset.
 */
#include "game/screens/MapScreenHooks.h"

namespace longhaul {

MapScreenHooks& MapScreenHooks::Get() {
    static MapScreenHooks hooks;
    static ResetHook reset([] { hooks = MapScreenHooks(); });
    return hooks;
}

}  // namespace longhaul
