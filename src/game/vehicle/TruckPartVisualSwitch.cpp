/*
 * Reacts to whether the current truck has its body variant fitted, in two stages. Start runs once
 * and reads the answer from the career's truck record, destroys the component that doesn't fit and
 * places placedTarget. Apply is the repeatable stage: it takes the answer as an argument, either
 * from the parts-changed event while this component is enabled or straight from
 * TruckPartsView::ShowPart, and can be called again with either value.
 */
#include "game/vehicle/TruckPartVisualSwitch.h"

#include <optional>
#include <string>
#include <typeinfo>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/TruckRecord.h"
#include "game/events/TruckEvents.h"

namespace longhaul {

void TruckPartVisualSwitch::Start() {
    const CareerState* career = CareerContext::Get();
    const TruckRecord* truck = career ? career->currentTruck.get() : nullptr;
    if (!truck) return;
    // Asked at most once: a truck without the part kind logs its error once.
    std::optional<bool> fitted;
    const auto installed = [&] {
        if (!fitted) fitted = truck->HasPartOfKind();
        return *fitted;
    };
    // An empty first entry switches off the whole list, while an empty later entry is skipped on
    // its own.
    if (!variantTypes.empty() && variantTypes.front()) {
        for (const Ref<Component>& entry : variantTypes) {
            if (!entry) continue;
            const Component& kind = *entry;
            std::vector<Ref<Component>> variants;
            for (const Ref<Component>& component : gameObject()->GetAllComponents()) {
                const Component& candidate = *component;
                // Compares the exact runtime type, so a component of a derived class doesn't count
                // as a variant.
                if (typeid(candidate) == typeid(kind)) variants.push_back(component);
            }
            if (variants.size() < 2) {
                Debug::LogError("TruckPartVisualSwitch on '" + gameObject()->name() + "': a variant type has " +
                                std::to_string(variants.size()) + " components, two are needed");
                continue;
            }
            // GetAllComponents order decides which variant is which. Of three matches only index 0
            // or 1 goes, so two stay.
            Object::DestroyImmediate(variants[installed() ? 0 : 1]);
        }
    }
    // Shares the cached answer with the loop above. Apply moves its own object only when
    // placedTarget is unset, so the two placements exclude each other.
    if (defaultAnchor && installedAnchor && placedTarget) {
        placedTarget->SetPosition((installed() ? installedAnchor : defaultAnchor)->position());
    }
}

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
    // Runs after the hide loop, so an object in both lists ends up following this one.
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
