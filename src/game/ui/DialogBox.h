#pragma once
// The scene's message dialog: a title, an icon, a message and a row of buttons made from button
// templates. Callers fill it step by step (Clear, title, message, icon, buttons) and then Show it.
// The box's own object stays active; showing and hiding switch its panel and put the box last
// (shown) or first (hidden) among its siblings. A button's press hides the box first and then runs
// its event, so an event that opens another dialog leaves that dialog shown.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/Platform.h"
#include "platform/assets/Sprite.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEvent.h"

namespace longhaul {

class DialogBox;

// One button of the dialog, on the root of the object made from its template.
class DialogButton : public MonoBehaviour {
public:
    Ref<Text> label;
    UIEvent<> onClick;

    void SetLabel(const std::string& text);
    // Replaces the whole event (authored listeners too) by one running the action (none: empty).
    void SetEvent(std::function<void()> action);
    void AddListener(std::function<void()> action) { onClick.AddListener(std::move(action)); }
    // Removes every run-time listener; the two names do the same.
    void RemoveAllListeners() { onClick.RemoveAllListeners(); }
    void ClearEvent() { RemoveAllListeners(); }

    // The press: hides the scene's box, then runs the event.
    void OnClick();
    void Click() { OnClick(); }
};

// Takes over showing a preset's dialog (HandleShow returns true when it did).
class IDialogShowFilter {
public:
    virtual ~IDialogShowFilter() = default;
    virtual bool HandleShow() = 0;
};

class DialogBox : public MonoBehaviour {
public:
    // Name prefix of the button objects, followed by the key.
    static constexpr std::string_view kButtonNamePrefix = "Button_";

    // Activated to show the box and deactivated to hide it; without one only `shown` changes.
    Ref<GameObject> panel;
    Ref<Transform> buttonContainer;
    Ref<Text> titleText;
    Ref<Text> messageText;
    Ref<Image> iconImage;
    // Button templates: cancel-style, confirm-style, and the plain default.
    Ref<GameObject> secondaryButtonTemplate;
    Ref<GameObject> primaryButtonTemplate;
    Ref<GameObject> defaultButtonTemplate;

    // The content: what the texts and image show.
    std::string title;
    Ref<Sprite> icon;
    std::string message;
    bool messageShown = false;
    bool shown = false;

    // Second names of the templates.
    const Ref<GameObject>& firstButtonPrefab() const { return secondaryButtonTemplate; }
    const Ref<GameObject>& secondButtonPrefab() const { return primaryButtonTemplate; }
    const Ref<GameObject>& secondaryButtonPrefab() const { return secondaryButtonTemplate; }
    const Ref<GameObject>& primaryButtonPrefab() const { return primaryButtonTemplate; }

    // The active box of the loaded scenes, searched on every call and kept in a static field.
    static Ref<DialogBox> GetInstance();
    // The box of the last GetInstance (none before the first or once destroyed).
    static Ref<DialogBox> storedInstance();

    // Destroys the buttons (at the end of the frame), clears the icon and the title, hides the
    // message line and empties the key table.
    void Clear();
    void SetTitle(const std::string& text);
    // Shows the message, or hides its line when empty (the old text stays).
    void SetMessage(const std::string& text);
    void SetIcon(const Ref<Sprite>& sprite);
    // A button made from the template under the button container (unit scale, at position zero)
    // with the label, named by the prefix and the key. A given action replaces the template's
    // event; without one the template's event is kept. A non-empty key registers the button; a
    // key already registered is taken over by the new button with a warning. None, with an error
    // line, without a template.
    Ref<DialogButton> AddButton(const Ref<GameObject>& buttonTemplate, const std::string& label,
                                std::function<void()> onClick, const std::string& key);
    // The buttons in the order they were added, and the one registered under a key.
    const std::vector<Ref<DialogButton>>& buttons() const { return buttons_; }
    Ref<DialogButton> TryGetButton(const std::string& key) const;
    Ref<DialogButton> FindButton(const std::string& key) const { return TryGetButton(key); }

    // Clear, the message, a cancel button (secondary template, no action), a confirming button
    // (primary template) running `onConfirm`, Show.
    void ShowTwoButtons(const std::string& text, const std::string& cancelLabel, const std::string& confirmLabel,
                        std::function<void()> onConfirm);

    void Show();
    void Hide();
    void Close() { Hide(); }

private:
    std::vector<Ref<DialogButton>> buttons_;
    std::map<std::string, Ref<DialogButton>> keyed_;
};

// One authored dialog, filled into the scene's box and shown by Open.
class DialogPreset : public MonoBehaviour {
public:
    struct ButtonSpec {
        std::string key;
        Ref<GameObject> buttonTemplate;
        std::string label;
        std::function<void()> onClick;
    };

    std::string title;
    std::string message;
    Ref<GameObject> showFilterObject;
    std::vector<ButtonSpec> buttons;

    // Clears and fills the box; shows it unless a show filter on showFilterObject takes over.
    void Open();
    void Show() { Open(); }
};

ENGINE_REFLECT_DECLARE(DialogButton);
ENGINE_REFLECT_DECLARE(DialogBox);
ENGINE_REFLECT_DECLARE(DialogPreset);

}  // namespace longhaul
