#pragma once
// Registration of the environment's components: run-time lookups by name (content files, saves) find
// them once it has run. Boot and the test fixtures call it, after the folders below; calling it
// again changes nothing.

namespace longhaul {

void RegisterEnvironmentTypes();

}  // namespace longhaul
