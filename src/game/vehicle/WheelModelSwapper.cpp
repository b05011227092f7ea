/*
 * Replaces the wheel objects under a set of mounts with those of a chosen part. Both models are
 * loaded first, then every mount is emptied, and only then are the new instances created, so old
 * and new wheels never share a mount. The part last applied is remembered and decides whether a
 * later call does any work.
 */
#include "game/vehicle/WheelModelSwapper.h"

#include <string>

#include "game/career/PartDefinition.h"
#include "game/vehicle/TyreWheel.h"
#include "platform/assets/Resources.h"

namespace longhaul {
namespace {

Ref<GameObject> LoadWheel(const std::string& name, const Component& owner) {
    Ref<GameObject> model = Resources::Load<GameObject>(std::string(WheelModelSwapper::kWheelFolder) + name);
    if (!model) {
        Debug::LogError("WheelModelSwapper: no wheel model '" + name + "' in " +
                            std::string(WheelModelSwapper::kWheelFolder),
                        &owner);
    }
    return model;
}

}  // namespace

void WheelModelSwapper::SetWheelModel(const Ref<PartDefinition>& part) {
    // A null part keeps the current wheels.
    if (!part || part == currentPart) return;
    frontModel = LoadWheel(part->frontWheelModel, *this);
    rearModel = LoadWheel(part->rearWheelModel, *this);
    for (const Ref<Transform>& mount : mountPoints) {
        if (!mount) continue;
        // Counts down because DestroyImmediate removes the child at once and shifts later indices:
        // going up with two children, index 1 would already be gone after the first removal.
        for (int i = mount->childCount(); i-- > 0;) Object::DestroyImmediate(mount->GetChild(i)->gameObject());
    }
    for (size_t i = 0; i < mountPoints.size(); ++i) {
        const Ref<Transform>& mount = mountPoints[i];
        // The index counts null mounts too, so an empty slot 0 still leaves slot 1 at the front.
        const Ref<GameObject>& model = i < size_t(kFrontMounts) ? frontModel : rearModel;
        if (!mount || !model) continue;
        Ref<GameObject> instance = Object::Instantiate(model, mount->position(), mount->rotation(), mount);
        if (Ref<TyreWheel> wheel = mount->gameObject()->GetComponent<TyreWheel>()) {
            wheel->visual = instance;
            wheel->visualTransform = instance->transform();
        }
    }
    currentPart = part;
}

ENGINE_REFLECT_DEFINE(WheelModelSwapper, "WheelModelSwapper", Base<MonoBehaviour>(),
                      Field("mountPoints", &WheelModelSwapper::mountPoints),
                      Field("frontModel", &WheelModelSwapper::frontModel),
                      Field("rearModel", &WheelModelSwapper::rearModel),
                      Field("currentPart", &WheelModelSwapper::currentPart));
ENGINE_REFLECT_DEFINE(ModelMarker, "ModelMarker", Base<MonoBehaviour>());

}  // namespace longhaul
