#include "game/ui/PopupPanel.h"

namespace longhaul {

Ref<GameObject> PopupPanel::PanelObject() const { return panel ? panel : gameObject(); }

void PopupPanel::Show() {
    Ref<GameObject> shown = PanelObject();
    shown->SetActive(true);
    shown->transform()->SetAsLastSibling();
}

void PopupPanel::Hide() { PanelObject()->SetActive(false); }

bool PopupPanel::IsShown() const { return PanelObject()->activeSelf(); }

ENGINE_REFLECT_DEFINE(PopupPanel, "PopupPanel", Base<MonoBehaviour>(), Field("panel", &PopupPanel::panel));

}  // namespace longhaul
