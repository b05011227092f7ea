/*
 * Holds the on/off state and applies the group's rule when it changes through SetIsOn. A group
 * stores no list of members: it searches the loaded toggles for those that point to it.
 */
#include "platform/ui/Toggle.h"

#include "platform/core/Reset.h"

namespace engine {
void Toggle::SetIsOn(bool value) {
    if (isOn_ == value) return;
    if (!value && group && !group->allowSwitchOff) {
        bool otherOn = false;
        for (const Ref<Toggle>& t : group->toggles()) otherOn = otherOn || (t.get() != this && t->isOn());
        if (!otherOn) return;  // the last one on stays on
    }
    // Set before the others are turned off, so that their listeners already find this toggle on.
    isOn_ = value;
    if (value && group) {
        for (const Ref<Toggle>& t : group->toggles()) {
            if (t.get() != this && t->isOn()) {
                t->isOn_ = false;
                t->onValueChanged.Invoke(false);
                // The loop runs over a copy, because a listener that adds another would otherwise
                // invalidate the iteration. One added now is first called at the next change.
                const auto others = t->listeners_;
                for (const auto& listener : others) listener(false);
            }
        }
    }
    onValueChanged.Invoke(value);
    const auto listeners = listeners_;
    for (const auto& listener : listeners) listener(value);
}

void Toggle::OnPointerClick(const PointerEventData& /*event*/) {
    if (IsInteractable()) SetIsOn(!isOn_);
}

std::vector<Ref<Toggle>> ToggleGroup::toggles() const {
    std::vector<Ref<Toggle>> out;
    for (const Ref<Toggle>& t : Object::FindObjectsOfType<Toggle>(true)) {
        if (t->group.get() == this) out.push_back(t);
    }
    return out;
}

bool ToggleGroup::AnyTogglesOn() const {
    for (const Ref<Toggle>& t : toggles()) {
        if (t->isOn()) return true;
    }
    return false;
}

// Reflection writes isOn through the silent setter, so restoring a stored state calls no listeners
// and leaves the rest of the group alone.
ENGINE_REFLECT_DEFINE(Toggle, "Toggle", Base<Selectable>(), Property("isOn", &Toggle::isOn, &Toggle::SetIsOnWithoutNotify),
                      Field("group", &Toggle::group));
ENGINE_REFLECT_DEFINE(ToggleGroup, "ToggleGroup", Base<Behaviour>(), Field("allowSwitchOff", &ToggleGroup::allowSwitchOff));
ENGINE_REFLECT_DEFINE(RawImage, "RawImage", Base<Graphic>(), Field("texture", &RawImage::texture),
                      Field("uvRect", &RawImage::uvRect));

}  // namespace engine
