#pragma once
// Loads a configured scene, in single mode, as soon as its own scene starts: the editor scene
// when running inside an editor, the other one otherwise.
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class EditorAwareStarter : public MonoBehaviour {
public:
    static constexpr std::string_view kDefaultSceneName = "Menu";

    std::string sceneName{kDefaultSceneName};
    std::string editorSceneName{kDefaultSceneName};

    void Start() override;
};

ENGINE_REFLECT_DECLARE(EditorAwareStarter);

}  // namespace longhaul
