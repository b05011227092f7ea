#include "game/vehicle/TruckPartVisualSwitch.h"

#include "game/events/TruckEvents.h"

namespace longhaul {

void TruckPartVisualSwitch::OnEnable() { TruckEvents::AddOnTruckPartsChanged(this, &TruckPartVisualSwitch::Apply); }

void TruckPartVisualSwitch::OnDisable() {
    TruckEvents::RemoveOnTruckPartsChanged(this, &TruckPartVisualSwitch::Apply);
}

void TruckPartVisualSwitch::Apply(bool installed) {
    if (defaultAnchor && installedAnchor && !placedTarget) {
        transform()->SetPosition((installed ? installedAnchor : defaultAnchor)->position());
    }
    for (const Ref<GameObject>& object : hideWhenInstalled) {
        if (object) object->SetActive(!installed);
    }
    for (const Ref<GameObject>& object : showWhenInstalled) {
        if (object) object->SetActive(installed);
    }
}

ENGINE_REFLECT_DEFINE(TruckPartVisualSwitch, "TruckPartVisualSwitch", Base<MonoBehaviour>(),
                      Field("defaultAnchor", &TruckPartVisualSwitch::defaultAnchor),
                      Field("installedAnchor", &TruckPartVisualSwitch::installedAnchor),
                      Field("placedTarget", &TruckPartVisualSwitch::placedTarget),
                      Field("hideWhenInstalled", &TruckPartVisualSwitch::hideWhenInstalled),
                      Field("showWhenInstalled", &TruckPartVisualSwitch::showWhenInstalled),
                      Field("variantTypes", &TruckPartVisualSwitch::variantTypes));

}  // namespace longhaul
