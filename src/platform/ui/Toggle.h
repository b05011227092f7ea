#pragma once
// The interface toggle: an on/off state whose setter tells its listeners about a change. Its
// drawing comes with the rendering back end; until then it is the toggle's model.
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/Selectable.h"

namespace engine {

class ToggleGroup;

// A click flips it (while interactable); in a group, turning one on turns the others off.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    using ValueChanged = std::function<void(bool isOn)>;

    Ref<ToggleGroup> group;
    UIEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Notifies onValueChanged and every listener, in the order they were added, when the state
    // changes. In a group: turning on turns the others off; the last one on stays on unless the
    // group allows switching off.
    void SetIsOn(bool value);
    // Sets the state without notifying.
    void SetIsOnWithoutNotify(bool value) { isOn_ = value; }
    void AddValueChangedListener(ValueChanged listener) { listeners_.push_back(std::move(listener)); }

    void OnPointerClick(const PointerEventData& event) override;

private:
    bool isOn_ = false;
    std::vector<ValueChanged> listeners_;
};

class ToggleGroup : public Behaviour {
public:
    bool allowSwitchOff = false;

    // The toggles whose group is this one, in loaded order.
    std::vector<Ref<Toggle>> toggles() const;
    bool AnyTogglesOn() const;
};

// An interface image showing a texture; the record of what it shows.
class RawImage : public Graphic {
public:
    Ref<Object> texture;
    Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};
};

ENGINE_REFLECT_DECLARE(Toggle);
ENGINE_REFLECT_DECLARE(ToggleGroup);
ENGINE_REFLECT_DECLARE(RawImage);

}  // namespace engine
