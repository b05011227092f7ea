#include "game/core/ToastCenter.h"

#include "platform/input/Input.h"

namespace longhaul {

void ToastCenter::ShowToastById(int id) const {
    if (!OnToast.HasHandlers()) return;
    for (const Ref<ToastDefinition>& entry : entries) {
        if (entry->id == id) {
            RaiseOnToast(entry);
            return;
        }
    }
    Debug::LogError(std::string(kUnknownIdLogLine) + std::to_string(id), this);
}

void ToastDebugKey::Update() {
    if (!Input::GetKeyDown(kKey)) return;
    Debug::Log(kPressedLogLine, this);
    ToastCenter::GetInstance()->RaiseOnToast(entry);
}

}  // namespace longhaul
