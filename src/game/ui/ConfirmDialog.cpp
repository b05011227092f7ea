#include "game/ui/ConfirmDialog.h"

#include "game/ui/DialogBox.h"

namespace longhaul {

void ConfirmDialog::ShowConfirm(const std::string& message, std::function<void()> onConfirm) const {
    Ref<DialogBox> dialog = DialogBox::GetInstance();
    if (!dialog) {
        Debug::LogError("ConfirmDialog.ShowConfirm: the scene has no dialog box");
        return;
    }
    dialog->Clear();
    dialog->SetMessage(message);
    dialog->AddButton(dialog->firstButtonPrefab, std::string(kCancelLabel), nullptr, "");
    dialog->AddButton(dialog->secondButtonPrefab, std::string(kConfirmLabel),
                      [confirm = std::move(onConfirm)] {
                          if (confirm) confirm();
                      },
                      "");
    dialog->Show();
}

}  // namespace longhaul
