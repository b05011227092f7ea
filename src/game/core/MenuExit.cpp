/*
 * Keeps one replaceable function pointer and calls it on request.
 */
#include "game/core/MenuExit.h"

namespace longhaul::MenuExit {
namespace {

Action& Current() {
    static Action action = nullptr;
    return action;
}

}  // namespace

void SetAction(Action action) { Current() = action; }
// The null test short-circuits, so calling this before SetAction returns false.
bool Leave() { return Current() && Current()(); }

}  // namespace longhaul::MenuExit
