#pragma once
// Opens and closes a panel driven by an animator (the map's legend): each Toggle flips the
// animator's "open" bool.
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Animator.h"

namespace longhaul {

class AnimatorBoolToggle : public MonoBehaviour {
public:
    static constexpr std::string_view kParameter = "open";

    Ref<Animator> animator;

    // Sets the parameter to the negation of its value; without an animator an error line.
    void Toggle();
};

ENGINE_REFLECT_DECLARE(AnimatorBoolToggle);

}  // namespace longhaul
