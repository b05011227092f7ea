#pragma once
// Part objects on a truck model: each slot whose parts have model objects has a PartAnchor
// object directly under the model root, and the shown part of that slot hangs under it. Wheel
// parts go to the model's WheelModelSwapper instead.
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class PartDefinition;
class PartSlot;
class TruckRecord;
class WheelModelSwapper;

// Marks the object that a slot's part object hangs under.
class PartAnchor : public MonoBehaviour {
public:
    Ref<PartSlot> slot;
};

class TruckPartsView : public MonoBehaviour {
public:
    // Part prefabs: <folder><family name>/<model name>, else <folder><model name>.
    static constexpr std::string_view kPartFolder = "prefabs/parts/";
    static constexpr std::string_view kFamilySeparator = "/";

    Ref<GameObject> modelRoot;
    Ref<WheelModelSwapper> wheelSwapper;
    std::vector<Ref<PartDefinition>> shownParts;
    bool variantShown = false;

    // Shows the part under its slot's anchor and returns the new part object; null when it was
    // shown already, for wheel and paint parts, for a part without a model, and (after an error
    // line) without an anchor or a prefab.
    Ref<GameObject> ShowPart(const Ref<PartDefinition>& definition);
    // Every installed part of the truck, then TruckEvents::OnTruckPartsChanged (variantShown).
    void ShowInstalledParts(const TruckRecord& truck);
    // The first part object of each shown, painted part: with copy, the parts that copy the
    // material's shader; without, those that do not and whose body-material flag equals body.
    std::vector<Ref<GameObject>> GetPartObjects(bool body, bool copy) const;

    // False when the definition is shown already; otherwise it replaces its slot's shown part.
    bool TrackShownPart(const Ref<PartDefinition>& definition);
    // The anchor object of the definition's slot; null for parts without models and paints.
    Ref<GameObject> FindPartAnchor(const Ref<PartDefinition>& definition) const;
    Ref<GameObject> GetFirstPartObject(const Ref<PartDefinition>& definition) const;
    Ref<GameObject> LoadPartPrefab(const PartDefinition& definition) const;
    Ref<GameObject> InstantiatePart(const Ref<GameObject>& prefab, const Ref<GameObject>& anchor) const;
    // Destroys every child of the anchor at once, the last first.
    void ClearAnchor(const Ref<GameObject>& anchor) const;
    // Destroys every ModelMarker under the model root, the last first.
    void DestroyAuxiliaryComponents() const;
};

ENGINE_REFLECT_DECLARE(PartAnchor);
ENGINE_REFLECT_DECLARE(TruckPartsView);

}  // namespace longhaul
