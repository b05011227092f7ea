#pragma once
// Registration of the save components' messages: run-time lookups by name (content files, saves) find
// them once it has run. Boot and the test fixtures call it, after the folders below; calling it
// again changes nothing.

namespace longhaul {

void RegisterSaveTypes();

// Parts of the registration that live next to their code.
void RegisterAutoSaveBehaviourMessages();  // AutoSaveBehaviour.cpp

}  // namespace longhaul
