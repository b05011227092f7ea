/*
 * Listens for the wheel button while enabled and answers each press by inverting a flag on the
 * animator, then telling the truck's listeners the new value. Subscribing and unsubscribing are
 * paired, so a disabled component ignores the button.
 */
#include "game/vehicle/CabinAnimatorToggle.h"

#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "platform/render/Animator.h"

namespace longhaul {

void CabinAnimatorToggle::OnEnable() { UIEvents::AddOnWheelButtonPressed(this, &CabinAnimatorToggle::OnButtonPressed); }

void CabinAnimatorToggle::OnDisable() {
    UIEvents::RemoveOnWheelButtonPressed(this, &CabinAnimatorToggle::OnButtonPressed);
}

void CabinAnimatorToggle::OnButtonPressed() {
    if (!animator) {
        Debug::LogError("CabinAnimatorToggle: '" + gameObject()->name() + "' has no animator", this);
        return;
    }
    // The animator holds the only copy of the state, so a change made to the flag elsewhere is
    // respected at the next press.
    const bool on = !animator->GetBool(kFlag);
    animator->SetBool(kFlag, on);
    if (Ref<TruckEvents> events = TruckEvents::GetInstance()) events->RaiseOnCabinAnimatorToggled(on);
}

ENGINE_REFLECT_DEFINE(CabinAnimatorToggle, "CabinAnimatorToggle", Base<MonoBehaviour>(),
                      Field("animator", &CabinAnimatorToggle::animator));

}  // namespace longhaul
