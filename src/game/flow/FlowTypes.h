#pragma once
// Registration of the game flow's components: run-time lookups by name (content files, saves) find
// them once it has run. Boot and the test fixtures call it, after the folders below; calling it
// again changes nothing.

namespace longhaul {

void RegisterFlowTypes();

// Parts of the registration that live next to their code.
void RegisterGameClockMessages();  // GameClock.cpp
void RegisterGameManagerMessages();  // GameManager.cpp

}  // namespace longhaul
