/*
 * Passes the message and callback on to the scene's dialog box as a two-button prompt; without a
 * dialog box the callback is dropped, never run.
 */
#include "game/ui/ConfirmDialog.h"

#include "game/ui/DialogBox.h"

namespace longhaul {

void ConfirmDialog::ShowConfirm(const std::string& message, std::function<void()> onConfirm) const {
    Ref<DialogBox> dialog = DialogBox::GetInstance();
    if (!dialog) {
        Debug::LogError("ConfirmDialog.ShowConfirm: the scene has no dialog box");
        return;
    }
    dialog->ShowTwoButtons(message, std::string(kCancelLabel), std::string(kConfirmLabel), std::move(onConfirm));
}

}  // namespace longhaul
