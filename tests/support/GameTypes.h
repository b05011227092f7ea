#pragma once
// The game's types for the game test programs: registers every game folder's types after the
// platform's. Their main (GameTestMain.cpp) runs it before the first test; a game fixture may call
// it again after Engine::Reset (it changes nothing then).

namespace longhaul::test {

void RegisterGameTypes();

}  // namespace longhaul::test
