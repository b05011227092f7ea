/*
 * Holds one process-wide flag behind a setter and a getter.
 */
#include "game/core/FrameStepping.h"

#include "platform/core/Reset.h"

namespace longhaul::FrameStepping {
namespace {

bool& Flag() {
    static bool stepped = false;
    // Installed once, on the first access; before that the flag is still false.
    static engine::ResetHook hook([] { stepped = false; });
    return stepped;
}

}  // namespace

void Set(bool on) { Flag() = on; }

bool On() { return Flag(); }

}  // namespace longhaul::FrameStepping
