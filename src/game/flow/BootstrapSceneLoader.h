#pragma once
// Development start-up of a single scene: when the scene was started without the game manager,
// loads the configured scenes at once, in list order, each with its mode, and then raises
// UIEvents::OnSceneChosen. From the normal start-up (a game manager exists) it does nothing.
#include <string>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

struct SceneLoadEntry {
    static constexpr int kSingle = 0;
    static constexpr int kAdditive = 1;

    std::string sceneName;
    int loadMode = kSingle;
};

class BootstrapSceneLoader : public MonoBehaviour {
public:
    std::vector<SceneLoadEntry> entries;

    void Start() override;
};

ENGINE_REFLECT_DECLARE(SceneLoadEntry);
ENGINE_REFLECT_DECLARE(BootstrapSceneLoader);

}  // namespace longhaul
