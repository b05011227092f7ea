#pragma once
// The player truck's wheel graphics, replaced when a wheel part is previewed or installed: mounts
// 0 and 1 take the part's front model, the others its rear model.
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class PartDefinition;

class WheelModelSwapper : public MonoBehaviour {
public:
    static constexpr std::string_view kWheelFolder = "prefabs/wheels/";
    static constexpr int kFrontMounts = 2;

    std::vector<Ref<Transform>> mountPoints;
    Ref<GameObject> frontModel;
    Ref<GameObject> rearModel;
    Ref<PartDefinition> currentPart;

    // Nothing for the part already shown. Otherwise loads its two models, empties every mount
    // and puts a new model on each; a TyreWheel on a mount takes its instance as its visual. A
    // model that cannot be loaded logs one error and leaves its mounts empty.
    void SetWheelModel(const Ref<PartDefinition>& part);
};

// A marker with no fields and no behaviour. Objects under a truck's model root carry it where
// they only matter before the levels of detail are merged; the merge removes every one.
class ModelMarker : public MonoBehaviour {};

ENGINE_REFLECT_DECLARE(WheelModelSwapper);
ENGINE_REFLECT_DECLARE(ModelMarker);

}  // namespace longhaul
