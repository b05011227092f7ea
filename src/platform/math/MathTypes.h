#pragma once
// Registration of the math value types: run-time lookups by name (content files, saves) find
// them once it has run. Boot and the test fixtures call it, after the folders below; calling it
// again changes nothing.

namespace engine {

void RegisterMathTypes();

}  // namespace engine
