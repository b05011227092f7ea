#pragma once
// Registration of the developer and scene tools: run-time lookups by name (content files) find
// them once it has run. Boot and the test fixtures call it beside the screens' registration;
// calling it again changes nothing.

namespace longhaul {

void RegisterToolTypes();

}  // namespace longhaul
