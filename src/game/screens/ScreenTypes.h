#pragma once
// Registration of the menu and overlay screens: run-time lookups by name (content files, saves)
// find them once it has run. Boot and the test fixtures call it after the interface's
// registration; calling it again changes nothing.

namespace longhaul {

void RegisterScreenTypes();

}  // namespace longhaul
