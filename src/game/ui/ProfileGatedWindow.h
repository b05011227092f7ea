#pragma once
// A window with one child (accountObject) shown only while the current profile has an id.
#include "game/Platform.h"
#include "game/ui/UIWindowManager.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class ProfileGatedWindow : public UIWindow {
public:
    Ref<Component> accountObject;

    // Brought to the front, then opened.
    void Show(std::shared_ptr<WindowData> windowData) override;
    void Hide() override;
    void OnCovered() override;
    void OnUncovered() override;

    // Activates the window's object; accountObject's object is active exactly while the current
    // profile's id is not empty (no profile counts as an empty id).
    void Open();
};

ENGINE_REFLECT_DECLARE(ProfileGatedWindow);

}  // namespace longhaul
