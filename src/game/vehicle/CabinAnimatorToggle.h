#pragma once
// Flips the cab animator's flag when the HUD's wheel button is pressed.
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Animator;
}

namespace longhaul {

class CabinAnimatorToggle : public MonoBehaviour {
public:
    static constexpr std::string_view kFlag = "Open";

    Ref<Animator> animator;

    void OnEnable() override;
    void OnDisable() override;
    // Flips the flag and raises TruckEvents::OnCabinAnimatorToggled with its new value; an error
    // line without an animator.
    void OnButtonPressed();
};

ENGINE_REFLECT_DECLARE(CabinAnimatorToggle);

}  // namespace longhaul
