#pragma once
// The way out of the driving scene to the menu scene, for code below the game flow (the HUD's menu
// button). The flow hands over its exit at registration; without it nothing leaves.
namespace longhaul::MenuExit {

// Leaves for the menu; false when there is nothing to leave (no game manager).
using Action = bool (*)();

// Sets the exit. It is part of the program: the platform reset keeps it.
void SetAction(Action action);
// Leaves for the menu through the flow's exit; false without one, or when it could not leave.
bool Leave();

}  // namespace longhaul::MenuExit
