#pragma once
// On a part prefab with two looks: moves its object between a default and an installed anchor,
// and shows one of two object lists, as the body variant is fitted or not.
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class TruckPartVisualSwitch : public MonoBehaviour {
public:
    Ref<Transform> defaultAnchor;
    Ref<Transform> installedAnchor;
    Ref<Transform> placedTarget;
    std::vector<Ref<GameObject>> hideWhenInstalled;
    std::vector<Ref<GameObject>> showWhenInstalled;
    std::vector<Ref<Component>> variantTypes;

    // Of each two-variant component type, destroys the first component when the current truck
    // has the body variant fitted and the second when not; then puts the placed target on the
    // installed or the default anchor.
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    // With both anchors and no placed target, moves this object to the installed or the default
    // anchor; hides the first list and shows the second when installed, the other way round
    // when not. Missing references are skipped.
    void Apply(bool installed);
};

ENGINE_REFLECT_DECLARE(TruckPartVisualSwitch);

}  // namespace longhaul
