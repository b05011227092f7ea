#pragma once
// Whether the game flow holds a pause of its own (a menu window over the game), for code below
// the flow. The flow hands over its query at registration; without it (or without a game manager)
// the game holds no pause.
namespace longhaul::GamePause {

using Query = bool (*)();

// Sets the query. It is part of the program: the platform reset keeps it.
void SetQuery(Query query);
bool IsHeldByGame();

}  // namespace longhaul::GamePause
