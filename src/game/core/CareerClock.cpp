/*
 * Forwards stop and start requests to one registered switch function.
 */
#include "game/core/CareerClock.h"

#include "game/Platform.h"

namespace longhaul::CareerClock {
namespace {

Switch& Current() {
    static Switch clockSwitch = nullptr;
    return clockSwitch;
}

void Turn(bool run) {
    // The null test comes first, so an unset switch is never called; a switch returning false logs
    // the same line.
    if (!Current() || !Current()(run)) Debug::LogError(run ? "CareerClock.Start: no game clock" : "CareerClock.Stop: no game clock");
}

}  // namespace

void SetSwitch(Switch clockSwitch) { Current() = clockSwitch; }
void Stop() { Turn(false); }
void Start() { Turn(true); }

}  // namespace longhaul::CareerClock
