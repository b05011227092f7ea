#pragma once
// Asks the player to confirm an action in the scene's dialog box: a cancel button that only
// closes the dialog and a confirm button that runs the action.
#include <functional>
#include <string>
#include <string_view>

#include "game/Platform.h"

namespace longhaul {

class ConfirmDialog {
public:
    static constexpr std::string_view kCancelLabel = "Cancel";
    static constexpr std::string_view kConfirmLabel = "OK";

    // Logs an error and shows nothing when the scene has no dialog box.
    void ShowConfirm(const std::string& message, std::function<void()> onConfirm) const;
};

}  // namespace longhaul
