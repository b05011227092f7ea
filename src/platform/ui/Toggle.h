#pragma once
// The interface toggle: an on/off state whose setter tells its listeners about a change. Its
// drawing comes with the rendering back end; until then it is the toggle's model.
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/LayoutRebuilder.h"

namespace engine {

class Toggle : public Behaviour {
public:
    using ValueChanged = std::function<void(bool isOn)>;

    bool isOn() const { return isOn_; }
    // Notifies every listener, in the order they were added, when the state changes.
    void SetIsOn(bool value);
    // Sets the state without notifying.
    void SetIsOnWithoutNotify(bool value) { isOn_ = value; }
    void AddValueChangedListener(ValueChanged listener) { listeners_.push_back(std::move(listener)); }

private:
    bool isOn_ = false;
    std::vector<ValueChanged> listeners_;
};

// An interface image showing a texture; the record of what it shows.
class RawImage : public Behaviour {
public:
    Ref<Object> texture;
};

ENGINE_REFLECT_DECLARE(Toggle);
ENGINE_REFLECT_DECLARE(RawImage);

}  // namespace engine
