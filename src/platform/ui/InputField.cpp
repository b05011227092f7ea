/*
 * Turns typed input into edits of the text while the field has focus. Update passes the frame's
 * characters to Type, which edits a decoded copy and hands the result to SetText, where the limit,
 * the shown text and the change event are handled.
 */
#include "platform/ui/InputField.h"

#include "platform/input/Input.h"
#include "platform/ui/Font.h"

namespace engine {

void InputField::SetText(std::string value) {
    if (characterLimit > 0) {
        // The limit counts code points, not bytes, so a cut cannot split a UTF-8 sequence.
        std::u32string points = DecodeUtf8(value);
        if (points.size() > static_cast<size_t>(characterLimit)) {
            points.resize(static_cast<size_t>(characterLimit));
            value = EncodeUtf8(points);
        }
    }
    if (value == text_) return;
    text_ = std::move(value);
    if (textComponent) textComponent->SetText(text_);
    onValueChanged.Invoke(text_);
}

void InputField::Type(std::string_view typed) {
    if (!focused_ || typed.empty()) return;
    std::u32string points = DecodeUtf8(text_);
    bool submit = false;
    for (char32_t c : DecodeUtf8(typed)) {
        if (c == U'\b') {
            if (!points.empty()) points.pop_back();
        } else if (c == U'\n' || c == U'\r') {
            submit = true;
            // Characters after the line break in the same batch are dropped.
            break;
        } else if (c >= 0x20 && (characterLimit <= 0 || points.size() < static_cast<size_t>(characterLimit))) {
            points.push_back(c);
        }
    }
    SetText(EncodeUtf8(points));
    if (submit) {
        // Focus goes before the event, so a later OnDeselect returns early and does not end the
        // same edit twice.
        focused_ = false;
        onEndEdit.Invoke(text_);
    }
}

void InputField::OnDeselect() {
    if (!focused_) return;
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::Update() {
    if (!focused_) return;
    Ref<EventSystem> events = EventSystem::current();
    if (events && events->currentSelectedGameObject() != gameObject()) return;
    Type(Input::inputString());
}

ENGINE_REFLECT_DEFINE(InputField, "InputField", Base<MonoBehaviour>(), Field("characterLimit", &InputField::characterLimit),
                      Field("interactable", &InputField::interactable), Field("textComponent", &InputField::textComponent));

}  // namespace engine
