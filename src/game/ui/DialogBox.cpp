/*
 * Fills one shared message box with content and buttons and switches its panel on and off. The
 * setters keep the content in fields and mirror it into a widget where one is assigned, so a box
 * lacking some widgets still holds its state. ShowTwoButtons and DialogPreset::Open both begin
 * with Clear, add the content and finish with Show; a press comes back through
 * DialogButton::OnClick, which looks the box up again. buttons_ keeps the order of adding, while
 * keyed_ holds just the buttons given a key.
 */
#include "game/ui/DialogBox.h"

#include "game/core/SceneSingleton.h"

namespace longhaul {

void DialogButton::SetLabel(const std::string& text) {
    // Looked up once and then kept; a template without any Text gets one on its root, so label is
    // set before the write below.
    if (!label) label = gameObject()->GetComponentInChildren<Text>(true);
    if (!label) label = gameObject()->AddComponent<Text>();
    label->text = text;
}

void DialogButton::SetEvent(std::function<void()> action) {
    onClick = UIEvent<>();
    if (action) onClick.AddListener(std::move(action));
}

void DialogButton::OnClick() {
    // Hidden first: the event may open the next dialog in the same box.
    if (Ref<DialogBox> box = DialogBox::GetInstance()) box->Hide();
    onClick.Invoke();
}

Ref<DialogBox> DialogBox::GetInstance() {
    Ref<DialogBox>& slot = StaticInstanceSlot<DialogBox>();
    // The slot is overwritten even when the search finds nothing, so storedInstance then returns
    // none too.
    slot = Object::FindObjectOfType<DialogBox>();
    return slot;
}

Ref<DialogBox> DialogBox::storedInstance() { return StaticInstanceSlot<DialogBox>(); }

void DialogBox::Clear() {
    if (buttonContainer) {
        // Takes everything under the container, including children AddButton did not make.
        // Counting down keeps the remaining indexes valid whenever a child leaves.
        for (int i = buttonContainer->childCount() - 1; i >= 0; --i) {
            Object::Destroy(buttonContainer->GetChild(i)->gameObject());
        }
    }
    // Reaches the buttons that were added without a container and therefore hang on the box
    // itself.
    for (const auto& button : buttons_) {
        if (button && button->gameObject()) Object::Destroy(button->gameObject());
    }
    buttons_.clear();
    keyed_.clear();
    icon = {};
    if (iconImage) iconImage->sprite = {};
    title.clear();
    if (titleText) titleText->text.clear();
    // The message string keeps its old text, so messageShown tells whether it counts.
    messageShown = false;
    if (messageText) messageText->gameObject()->SetActive(false);
}

void DialogBox::SetTitle(const std::string& text) {
    title = text;
    if (titleText) titleText->text = text;
}

void DialogBox::SetMessage(const std::string& text) {
    messageShown = !text.empty();
    if (messageShown) message = text;
    if (!messageText) return;
    if (messageShown) messageText->text = text;
    messageText->gameObject()->SetActive(messageShown);
}

void DialogBox::SetIcon(const Ref<Sprite>& sprite) {
    icon = sprite;
    if (iconImage) iconImage->sprite = sprite;
}

Ref<DialogButton> DialogBox::AddButton(const Ref<GameObject>& buttonTemplate, const std::string& label,
                                       std::function<void()> onClick, const std::string& key) {
    if (!buttonTemplate) {
        Debug::LogError("DialogBox.AddButton: no button template for '" + label + "'", this);
        return {};
    }
    Ref<Transform> parent = buttonContainer ? buttonContainer : transform();
    Ref<GameObject> copy = Object::Instantiate(buttonTemplate, parent, false);
    // The key "ok" gives "Button_ok"; buttons without a key all share the bare prefix as their
    // name.
    copy->SetName(std::string(kButtonNamePrefix) + key);
    copy->transform()->SetLocalScale(Vector3(1.0f, 1.0f, 1.0f));
    copy->transform()->SetLocalPosition(Vector3());
    Ref<DialogButton> button = copy->GetComponent<DialogButton>();
    if (!button) button = copy->AddComponent<DialogButton>();
    button->SetLabel(label);
    if (onClick) button->SetEvent(std::move(onClick));
    buttons_.push_back(button);
    if (!key.empty()) {
        // try_emplace leaves an existing entry alone, hence the explicit overwrite below. The
        // earlier button stays in buttons_ and in the row; just its lookup by key is lost.
        auto [slot, added] = keyed_.try_emplace(key, button);
        if (!added) {
            Debug::LogWarning("DialogBox.AddButton: a second button under the key '" + key + "' replaces the first", this);
            slot->second = button;
        }
    }
    return button;
}

Ref<DialogButton> DialogBox::TryGetButton(const std::string& key) const {
    auto it = keyed_.find(key);
    return it == keyed_.end() ? Ref<DialogButton>() : it->second;
}

void DialogBox::ShowTwoButtons(const std::string& text, const std::string& cancelLabel, const std::string& confirmLabel,
                               std::function<void()> onConfirm) {
    Clear();
    SetMessage(text);
    // Neither button gets a key, so TryGetButton cannot find them; use buttons() instead.
    // Cancelling needs no action because OnClick hides the box by itself.
    AddButton(secondaryButtonTemplate, cancelLabel, nullptr, "");
    Ref<DialogButton> confirm = AddButton(primaryButtonTemplate, confirmLabel, nullptr, "");
    // AddButton returns none when the primary template is missing; the box is then still shown,
    // without a confirming button.
    if (confirm && onConfirm) confirm->SetEvent(std::move(onConfirm));
    Show();
}

void DialogBox::Show() {
    shown = true;
    transform()->SetAsLastSibling();
    if (panel) panel->SetActive(true);
}

void DialogBox::Hide() {
    // Content and buttons stay in place until the next Clear.
    shown = false;
    if (panel) panel->SetActive(false);
    transform()->SetAsFirstSibling();
}

void DialogPreset::Open() {
    Ref<DialogBox> box = DialogBox::GetInstance();
    if (!box) return;
    box->Clear();
    box->SetTitle(title);
    box->SetMessage(message);
    // The action is copied out of the spec, so the preset can be opened again.
    for (const ButtonSpec& spec : buttons) box->AddButton(spec.buttonTemplate, spec.label, spec.onClick, spec.key);
    if (showFilterObject) {
        // Filters run after the box is filled, so one that takes over finds the content ready. The
        // first to return true ends Open, and the panel and shown stay as they were.
        for (const Ref<MonoBehaviour>& behaviour : showFilterObject->GetComponents<MonoBehaviour>()) {
            auto* filter = dynamic_cast<IDialogShowFilter*>(behaviour.get());
            if (filter && filter->HandleShow()) return;
        }
    }
    box->Show();
}

ENGINE_REFLECT_DEFINE(DialogButton, "DialogButton", Base<MonoBehaviour>(), Field("label", &DialogButton::label),
                      Property(
                          "onClick", [](const DialogButton& b) { return b.onClick.authoredCalls(); },
                          [](DialogButton& b, std::vector<UIEventCall> calls) { b.onClick.SetAuthoredCalls(std::move(calls)); }));
ENGINE_REFLECT_DEFINE(DialogBox, "DialogBox", Base<MonoBehaviour>(), Field("panel", &DialogBox::panel),
                      Field("buttonContainer", &DialogBox::buttonContainer), Field("titleText", &DialogBox::titleText),
                      Field("messageText", &DialogBox::messageText), Field("iconImage", &DialogBox::iconImage),
                      Field("secondaryButtonTemplate", &DialogBox::secondaryButtonTemplate),
                      Field("primaryButtonTemplate", &DialogBox::primaryButtonTemplate),
                      Field("defaultButtonTemplate", &DialogBox::defaultButtonTemplate));
ENGINE_REFLECT_DEFINE(DialogPreset, "DialogPreset", Base<MonoBehaviour>(), Field("title", &DialogPreset::title),
                      Field("message", &DialogPreset::message), Field("showFilterObject", &DialogPreset::showFilterObject));

}  // namespace longhaul
