/*
 * Keeps the part objects on a truck model in step with the parts that should be seen.
 * ShowInstalledParts feeds the shop's installed parts through ShowPart, which records the
 * definition in shownParts, empties the slot's anchor, loads a prefab and hangs the new object
 * there. shownParts holds at most the latest definition shown for a slot and is what
 * GetPartObjects later walks to find paintable objects. variantShown remembers whether a
 * non-default body variant is on, and is passed to TruckPartVisualSwitch components both directly
 * and through the parts-changed event.
 */
#include "game/vehicle/TruckPartsView.h"

#include <algorithm>
#include <string>

#include "game/career/GameServices.h"
#include "game/career/PartDefinition.h"
#include "game/career/PartShop.h"
#include "game/career/TruckRecord.h"
#include "game/events/TruckEvents.h"
#include "game/vehicle/PaintSwitcher.h"
#include "game/vehicle/TruckPartVisualSwitch.h"
#include "game/vehicle/WheelModelSwapper.h"
#include "platform/assets/Resources.h"

namespace longhaul {
namespace {

constexpr std::string_view kView = "TruckPartsView";

void RaisePartsChanged(bool variant) {
    // Without a TruckEvents instance nobody is told and nothing fails.
    if (Ref<TruckEvents> events = TruckEvents::GetInstance()) events->RaiseOnTruckPartsChanged(variant);
}

}  // namespace

// Compares definitions first, then slots. With A in slot 1 and B in slot 2 shown, showing C of
// slot 1 erases A and leaves B, C; showing B again changes nothing. The definition must not be
// null, which ShowPart checks beforehand.
bool TruckPartsView::TrackShownPart(const Ref<PartDefinition>& definition) {
    if (std::find(shownParts.begin(), shownParts.end(), definition) != shownParts.end()) return false;
    auto sameSlot = std::find_if(shownParts.begin(), shownParts.end(), [&](const Ref<PartDefinition>& shown) {
        return shown && shown->slot == definition->slot;
    });
    if (sameSlot != shownParts.end()) shownParts.erase(sameSlot);
    shownParts.push_back(definition);
    return true;
}

Ref<GameObject> TruckPartsView::ShowPart(const Ref<PartDefinition>& definition) {
    if (!definition) {
        Debug::LogError(std::string(kView) + ".ShowPart: no part definition", this);
        return nullptr;
    }
    // The definition is recorded before any object is made, so a later call with the same one
    // stops here, even if the first call found no anchor or prefab.
    if (!TrackShownPart(definition)) return nullptr;
    if (!definition->frontWheelModel.empty()) {
        if (wheelSwapper) {
            wheelSwapper->SetWheelModel(definition);
        } else {
            Debug::LogError(std::string(kView) + ": '" + gameObject()->name() + "' has no wheel swapper for '" +
                                definition->displayName + "'",
                            this);
        }
        // The swapper changes the wheels itself, so there is no part object to hand back to the
        // caller for painting.
        return nullptr;
    }
    // Such a part stays in shownParts but gets no object, and no anchor is touched.
    if (!definition->materialAName.empty()) return nullptr;

    Ref<GameObject> anchor = FindPartAnchor(definition);
    // Clearing comes before the model name check on purpose of the result: a part without a model
    // still removes the object its slot showed before. The anchor is also empty already if the
    // prefab then fails to load.
    if (anchor) ClearAnchor(anchor);
    if (definition->modelName.empty()) return nullptr;
    if (!anchor) {
        Debug::LogError(std::string(kView) + ": no anchor for the part '" + definition->displayName + "'", this);
        return nullptr;
    }
    Ref<GameObject> prefab = LoadPartPrefab(*definition);
    if (!prefab) return nullptr;
    Ref<GameObject> part = InstantiatePart(prefab, anchor);
    // The new object already hangs under its anchor when the event goes out, and variantShown is
    // set first, so the direct Apply below passes the same value as the event.
    if (definition->SlotKind() == PartKind::BodyVariant) {
        variantShown = !definition->IsDefault();
        RaisePartsChanged(variantShown);
    }
    // Only a body variant raises the event in this method, so a switch on any other new part
    // learns the current state from this call.
    if (Ref<TruckPartVisualSwitch> visualSwitch = part->GetComponent<TruckPartVisualSwitch>()) {
        visualSwitch->Apply(variantShown);
    }
    return part;
}

void TruckPartsView::ShowInstalledParts(const TruckRecord& truck) {
    if (!modelRoot) {
        Debug::Log(std::string(kView) + ": '" + gameObject()->name() + "' has no model root; no parts shown", this);
        return;
    }
    const Ref<PaintSwitcher> paint = GetComponent<PaintSwitcher>();
    for (const auto& record : GameServices::GetPartShop().GetInstalledParts(truck)) {
        if (!record) continue;
        const Ref<GameObject> part = ShowPart(record->definition);
        // ShowPart returns null for a part that was shown already, so paint is applied here just
        // to objects made in this pass.
        if (part && paint && record->definition) paint->ApplyPartPaint(part, *record->definition, truck);
    }
    // Raised even if no body variant was newly shown. Parts made earlier in the loop than the
    // variant were given the old variantShown, and this last call leaves listeners with the final
    // value.
    RaisePartsChanged(variantShown);
}

std::vector<Ref<GameObject>> TruckPartsView::GetPartObjects(bool body, bool copy) const {
    std::vector<Ref<GameObject>> objects;
    for (const Ref<PartDefinition>& shown : shownParts) {
        if (!shown || shown->notPainted) continue;
        // The copy flag outranks body: a part with both copiesMaterialShader and usesBodyMaterial
        // set is returned for copy = true, whatever body says, and for neither value of body when
        // copy is false.
        const bool wanted = copy ? shown->copiesMaterialShader
                                 : !shown->copiesMaterialShader && shown->usesBodyMaterial == body;
        if (!wanted) continue;
        // Shown parts with no object under an anchor drop out here, so the result can be shorter
        // than shownParts.
        if (Ref<GameObject> object = GetFirstPartObject(shown)) objects.push_back(object);
    }
    return objects;
}

Ref<GameObject> TruckPartsView::FindPartAnchor(const Ref<PartDefinition>& definition) const {
    if (!definition) {
        Debug::LogError(std::string(kView) + ".FindPartAnchor: no part definition", this);
        return nullptr;
    }
    const PartKind kind = definition->SlotKind();
    if (kind == PartKind::NoModel || kind == PartKind::Paint || !modelRoot) return nullptr;
    // Searches direct children of the model root and takes the first whose slot matches; an anchor
    // nested deeper is not found.
    const Ref<Transform>& root = modelRoot->transform();
    for (int i = 0; i < root->childCount(); ++i) {
        Ref<GameObject> child = root->GetChild(i)->gameObject();
        Ref<PartAnchor> anchor = child->GetComponent<PartAnchor>();
        if (anchor && anchor->slot == definition->slot) return child;
    }
    return nullptr;
}

Ref<GameObject> TruckPartsView::GetFirstPartObject(const Ref<PartDefinition>& definition) const {
    Ref<GameObject> anchor = FindPartAnchor(definition);
    if (!anchor || anchor->transform()->childCount() == 0) return nullptr;
    return anchor->transform()->GetChild(0)->gameObject();
}

Ref<GameObject> TruckPartsView::LoadPartPrefab(const PartDefinition& definition) const {
    // A miss in the family folder is not reported, since the shared folder is tried next. The
    // error line comes after both have failed.
    if (definition.family) {
        const std::string path = std::string(kPartFolder) + definition.family->name() + std::string(kFamilySeparator) +
                                 definition.modelName;
        if (Ref<GameObject> prefab = Resources::Load<GameObject>(path)) return prefab;
    }
    if (Ref<GameObject> prefab = Resources::Load<GameObject>(std::string(kPartFolder) + definition.modelName)) {
        return prefab;
    }
    Debug::LogError(std::string(kView) + ": the part '" + definition.displayName + "' has no prefab '" +
                        definition.modelName + "'",
                    this);
    return nullptr;
}

Ref<GameObject> TruckPartsView::InstantiatePart(const Ref<GameObject>& prefab, const Ref<GameObject>& anchor) const {
    const Ref<Transform>& at = anchor->transform();
    // Takes the anchor's position and rotation as well as its transform as parent, so the part
    // starts out aligned with the anchor.
    return Object::Instantiate(prefab, at->position(), at->rotation(), at);
}

void TruckPartsView::ClearAnchor(const Ref<GameObject>& anchor) const {
    const Ref<Transform>& at = anchor->transform();
    // Counting down keeps the remaining indexes valid while children disappear: three children go
    // as 2, 1, 0. Counting up would skip some as the rest move down.
    for (int i = at->childCount(); i-- > 0;) Object::DestroyImmediate(at->GetChild(i)->gameObject());
}

void TruckPartsView::DestroyAuxiliaryComponents() const {
    if (!modelRoot) return;
    std::vector<Ref<ModelMarker>> markers = modelRoot->GetComponentsInChildren<ModelMarker>(true);
    // The test uses i before the decrement, so the unsigned index is never used below 0 and an
    // empty list ends the loop at once.
    for (size_t i = markers.size(); i-- > 0;) Object::DestroyImmediate(markers[i]);
}

ENGINE_REFLECT_DEFINE(PartAnchor, "PartAnchor", Base<MonoBehaviour>(), Field("slot", &PartAnchor::slot));
ENGINE_REFLECT_DEFINE(TruckPartsView, "TruckPartsView", Base<MonoBehaviour>(),
                      Field("modelRoot", &TruckPartsView::modelRoot), Field("wheelSwapper", &TruckPartsView::wheelSwapper),
                      Field("shownParts", &TruckPartsView::shownParts),
                      Field("variantShown", &TruckPartsView::variantShown));

}  // namespace longhaul
