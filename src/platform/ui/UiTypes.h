#pragma once

namespace engine {

// Registers the interface widgets with the type registry.
void RegisterUiTypes();

}  // namespace engine
