/*
 * Flips one animator parameter, reading the current value from the animator itself, so changes
 * made elsewhere are respected and no copy can go stale.
 */
#include "game/ui/AnimatorBoolToggle.h"

namespace longhaul {

void AnimatorBoolToggle::Toggle() {
    if (!animator) {
        Debug::LogError("AnimatorBoolToggle: no animator to toggle", this);
        return;
    }
    animator->SetBool(kParameter, !animator->GetBool(kParameter));
}

ENGINE_REFLECT_DEFINE(AnimatorBoolToggle, "AnimatorBoolToggle", Base<MonoBehaviour>(),
                      Field("animator", &AnimatorBoolToggle::animator));

}  // namespace longhaul
