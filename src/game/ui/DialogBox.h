#pragma once
// The scene's message dialog: a title, an icon, a message and a row of buttons made from button
// prefabs. A button's click runs its action and then hides the dialog. This is the dialog's model;
// its drawing comes with the UI widgets.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/Platform.h"
#include "platform/assets/Sprite.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class DialogBox;

// One button of the dialog, on the object made from its prefab.
class DialogButton : public MonoBehaviour {
public:
    std::string label;
    std::function<void()> onClick;
    Ref<DialogBox> dialog;

    // Runs the action, then hides the dialog.
    void Click();
};

class DialogBox : public MonoBehaviour {
public:
    // The two button prefabs (cancel-style first, confirm-style second) and where buttons go.
    Ref<GameObject> firstButtonPrefab;
    Ref<GameObject> secondButtonPrefab;
    Ref<Transform> buttonContainer;

    std::string title;
    Ref<Sprite> icon;
    std::string message;
    bool messageShown = false;
    bool shown = false;

    // The scene's dialog (found also while hidden), cached.
    static Ref<DialogBox> GetInstance();

    // Destroys the buttons, clears the icon and the title and hides the message.
    void Clear();
    // Shows the message, or hides it when empty.
    void SetMessage(const std::string& text);
    // A button made from the prefab under the button container (unit scale, at position zero)
    // with the label and the action, registered under the key when it is not empty. None, with
    // an error line, without a prefab.
    Ref<DialogButton> AddButton(const Ref<GameObject>& prefab, const std::string& label, std::function<void()> onClick,
                                const std::string& key);
    // The buttons in the order they were added, and the one registered under a key.
    const std::vector<Ref<DialogButton>>& buttons() const { return buttons_; }
    Ref<DialogButton> FindButton(const std::string& key) const;

    void Show();
    void Hide();

private:
    std::vector<Ref<DialogButton>> buttons_;
    std::map<std::string, Ref<DialogButton>> keyed_;
};

ENGINE_REFLECT_DECLARE(DialogButton);
ENGINE_REFLECT_DECLARE(DialogBox);

}  // namespace longhaul
