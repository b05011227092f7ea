#pragma once
// Registration of the render records (filters, renderers, cameras, effects): run-time lookups by
// name (content files, saves) find them once it has run. Boot and the test fixtures call it,
// after the folders below; calling it again changes nothing.

namespace engine {

void RegisterRenderTypes();

}  // namespace engine
