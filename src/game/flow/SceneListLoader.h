#pragma once
// Starts an additive load of each listed scene at start, in list order, without waiting.
#include <string>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class SceneListLoader : public MonoBehaviour {
public:
    std::vector<std::string> sceneNames;

    void Start() override;
};

ENGINE_REFLECT_DECLARE(SceneListLoader);

}  // namespace longhaul
