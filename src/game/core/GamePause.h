#pragma once
// Whether the game flow holds a pause of its own (a menu window over the game, or the HUD's pause
// button), for code below the flow, and the switch that holds and releases it. The flow hands
// over its query and its switch at registration; without them (or without a game manager) the
// game holds no pause and the switch does nothing.
namespace longhaul::GamePause {

using Query = bool (*)();
// Holds the game (true: time stands, the career clock with it) or lets it go on; false when
// there is nothing to hold.
using Switch = bool (*)(bool hold);

// Sets the query. It is part of the program: the platform reset keeps it.
void SetQuery(Query query);
bool IsHeldByGame();
// Sets the switch; kept across the platform reset as the query is.
void SetSwitch(Switch hold);
// Holds or releases the game through the flow's switch; false without one or without a game.
bool Hold(bool hold);

}  // namespace longhaul::GamePause
