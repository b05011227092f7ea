#pragma once
// Toasts: short messages that appear on screen and go away by themselves. Game code asks for a
// toast by id (ToastCenter::ShowToastById); whoever shows toasts listens to ToastCenter::OnToast.
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "game/core/HubEvent.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/input/KeyCode.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// One toast, prepared as a data asset.
class ToastDefinition : public ScriptableObject {
public:
    int id = 0;    // the number game code asks for
    int kind = 0;  // shown toasts of the same kind are replaced
    std::string message;
};

// The toast channel, a scene singleton. Its entries are configured in the scene.
class ToastCenter : public SceneSingleton<ToastCenter> {
public:
    static constexpr std::string_view kUnknownIdLogLine = "No toast is configured with id ";

    std::vector<Ref<ToastDefinition>> entries;

    LONGHAUL_HUB_EVENT(OnToast, Action<Ref<ToastDefinition>>)

    // Announces the first entry with that id. Without listeners nothing happens (no search, no
    // log); an id that no entry carries is logged as an error. A null entry met before the match
    // throws the engine's null-reference error.
    void ShowToastById(int id) const;
};

// Developer key: F8 fires the configured toast on the scene's ToastCenter.
class ToastDebugKey : public MonoBehaviour {
public:
    static constexpr KeyCode kKey = KeyCode::F8;
    static constexpr std::string_view kPressedLogLine = "Toast debug key pressed";

    Ref<ToastDefinition> entry;

    void Update() override;
};

ENGINE_REFLECT_DECLARE(ToastDefinition);
ENGINE_REFLECT_DECLARE(ToastCenter);
ENGINE_REFLECT_DECLARE(ToastDebugKey);

}  // namespace longhaul
