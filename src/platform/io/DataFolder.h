#pragma once
// The player's data folder as a path, apart from Application (which creates it on first use), so
// that start-up can check the folder before anything is written there.
#include <string>

namespace engine {

// Application::persistentDataPath's folder, without creating it.
std::string PersistentDataPathUncreated();

}  // namespace engine
