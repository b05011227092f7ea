/*
 * Sets one local scale on all listed objects; both Apply methods choose a value and pass it to
 * SetScale.
 */
#include "game/tools/UniformScaler.h"

#include "game/core/SceneSingleton.h"
#include "platform/core/Transform.h"

namespace longhaul {

Ref<UniformScaler> UniformScaler::GetInstance() { return FindCachedByType(StaticInstanceSlot<UniformScaler>()); }

void UniformScaler::ApplyScale() { SetScale(scale); }

// With alternateScale 0.5, -1 gives 0.5 while 2 gives 2; zero is not negative and scales to zero.
void UniformScaler::ApplyScaleAlt(float s) { SetScale(s < 0.0f ? alternateScale : s); }

void UniformScaler::SetScale(float s) {
    for (const Ref<GameObject>& target : targets)
        if (target) target->transform()->SetLocalScale(Vector3(s, s, s));
}

ENGINE_REFLECT_DEFINE(UniformScaler, "UniformScaler", Base<MonoBehaviour>(), Field("scale", &UniformScaler::scale),
                      Field("alternateScale", &UniformScaler::alternateScale), Field("targets", &UniformScaler::targets));

}  // namespace longhaul
