#pragma once
// Registration of the career's records and data assets, and its save handlers: run-time lookups by name (content files, saves) find
// them once it has run. Boot and the test fixtures call it, after the folders below; calling it
// again changes nothing.

namespace longhaul {

void RegisterCareerTypes();

// Parts of the registration that live next to their code.
void ProvideCareerSaveHandlers();  // CareerSaveHandlers.cpp

}  // namespace longhaul
