#pragma once
#include <map>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/reflect/Reflect.h"

namespace engine {

// The parameters that drive an object's animation states. No animation runs yet: the animator
// keeps its boolean parameters for the code that sets and reads them.
class Animator final : public Behaviour {
public:
    void SetBool(std::string_view name, bool value);
    // False for a parameter never set.
    bool GetBool(std::string_view name) const;

private:
    std::map<std::string, bool, std::less<>> bools_;
};

ENGINE_REFLECT_DECLARE(Animator);

}  // namespace engine
