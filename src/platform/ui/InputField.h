#pragma once
// A one-line text entry: while its object is the event system's selected object, typed text of
// the input state arrives each frame, a backspace removes the last character, Return submits.
// The text keeps at most characterLimit characters (0: no limit). onValueChanged follows every
// change; onEndEdit runs on submit and when the field loses the selection.
#include <string>

#include "platform/core/MonoBehaviour.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEvent.h"

namespace engine {

class InputField : public MonoBehaviour, public ISelectHandler, public IPointerClickHandler {
public:
    int characterLimit = 0;
    bool interactable = true;
    Ref<Text> textComponent;
    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;

    const std::string& text() const { return text_; }
    // Cut to the limit; notifies onValueChanged on a change.
    void SetText(std::string value);
    bool isFocused() const { return focused_; }
    // Feeds typed characters as they come from the input state ('\b' removes, '\n' or '\r' submits).
    void Type(std::string_view typed);

    void OnSelect() override { focused_ = interactable; }
    void OnDeselect() override;
    void OnPointerClick(const PointerEventData& /*event*/) override {}

protected:
    void Update() override;

private:
    std::string text_;
    bool focused_ = false;
};

ENGINE_REFLECT_DECLARE(InputField);

}  // namespace engine
