#pragma once
// Stops and restarts the career clock for code below the game flow. The flow hands over its
// switch at registration; until then (or without a clock in the scene) a request writes an error
// line and changes nothing.
namespace longhaul::CareerClock {

// Stops (run false) or starts (run true) the scene's clock; false when there is no clock.
using Switch = bool (*)(bool run);

// Sets the switch. It is part of the program: the platform reset keeps it.
void SetSwitch(Switch clockSwitch);
void Stop();
void Start();

}  // namespace longhaul::CareerClock
