/*
 * Looks up a configured toast by its id and raises it on the OnToast event, which a debug key can
 * also raise directly.
 */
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
    // Raises the key's own entry without the id search or the listener check of ShowToastById, so
    // the entry need not be in the ToastCenter's list.
    ToastCenter::GetInstance()->RaiseOnToast(entry);
}

ENGINE_REFLECT_DEFINE(ToastDefinition, "ToastDefinition", Base<ScriptableObject>(), Field("id", &ToastDefinition::id),
               Field("kind", &ToastDefinition::kind), Field("message", &ToastDefinition::message));

ENGINE_REFLECT_DEFINE(ToastCenter, "ToastCenter", Base<MonoBehaviour>(), Field("entries", &ToastCenter::entries));

ENGINE_REFLECT_DEFINE(ToastDebugKey, "ToastDebugKey", Base<MonoBehaviour>(), Field("entry", &ToastDebugKey::entry));

}  // namespace longhaul
