#include "game/ui/DialogBox.h"

#include "game/core/SceneSingleton.h"

namespace longhaul {

void DialogButton::Click() {
    if (onClick) onClick();
    if (dialog) dialog->Hide();
}

Ref<DialogBox> DialogBox::GetInstance() {
    Ref<DialogBox>& slot = StaticInstanceSlot<DialogBox>();
    if (!slot) slot = Object::FindObjectOfType<DialogBox>(true);
    return slot;
}

void DialogBox::Clear() {
    for (const auto& button : buttons_) {
        if (button) Object::Destroy(button->gameObject());
    }
    buttons_.clear();
    keyed_.clear();
    icon = {};
    title.clear();
    messageShown = false;
}

void DialogBox::SetMessage(const std::string& text) {
    message = text;
    messageShown = !text.empty();
}

Ref<DialogButton> DialogBox::AddButton(const Ref<GameObject>& prefab, const std::string& label,
                                       std::function<void()> onClick, const std::string& key) {
    if (!prefab) {
        Debug::LogError("DialogBox.AddButton: no button prefab for '" + label + "'", this);
        return {};
    }
    Ref<Transform> parent = buttonContainer ? buttonContainer : transform();
    Ref<GameObject> copy = Object::Instantiate(prefab, parent, false);
    copy->transform()->SetLocalScale(Vector3(1.0f, 1.0f, 1.0f));
    copy->transform()->SetLocalPosition(Vector3());
    Ref<DialogButton> button = copy->GetComponent<DialogButton>();
    if (!button) button = copy->AddComponent<DialogButton>();
    button->label = label;
    button->onClick = std::move(onClick);
    button->dialog = MakeRef(this);
    buttons_.push_back(button);
    if (!key.empty()) keyed_[key] = button;
    return button;
}

Ref<DialogButton> DialogBox::FindButton(const std::string& key) const {
    auto it = keyed_.find(key);
    return it == keyed_.end() ? Ref<DialogButton>() : it->second;
}

void DialogBox::Show() {
    shown = true;
    gameObject()->SetActive(true);
}

void DialogBox::Hide() {
    shown = false;
    gameObject()->SetActive(false);
}

ENGINE_REFLECT_DEFINE(DialogButton, "DialogButton", Base<MonoBehaviour>(), Field("label", &DialogButton::label));
ENGINE_REFLECT_DEFINE(DialogBox, "DialogBox", Base<MonoBehaviour>(), Field("firstButtonPrefab", &DialogBox::firstButtonPrefab),
                      Field("secondButtonPrefab", &DialogBox::secondButtonPrefab),
                      Field("buttonContainer", &DialogBox::buttonContainer), Field("title", &DialogBox::title));

}  // namespace longhaul
