#pragma once

namespace engine {

// Registers the sound records with the type registry.
void RegisterAudioTypes();

}  // namespace engine
