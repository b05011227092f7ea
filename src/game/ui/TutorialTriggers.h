#pragma once
// The small components that bring tutorial pages up: a trigger volume in the world, an authored
// trigger on a scene object, the help button and the tutorial window's continue button.
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Selectable.h"

namespace longhaul {

// On a trigger collider: a collider named exactly as the zone's object raises the tutorial
// trigger event with the zone's parent on entering, and the plain event on leaving.
class TutorialTriggerZone : public MonoBehaviour {
public:
    Ref<GameObject> hintObject;

    void Awake() override;
    void OnTriggerEnter(const Ref<Collider>& other) override;
    void OnTriggerExit(const Ref<Collider>& other) override;
};

// Shows its page at start-up (mode 0) or each time it is enabled (mode 1).
class TutorialTrigger : public MonoBehaviour {
public:
    int mode = 0;
    std::string pageId;

    void Start() override;
    void OnEnable() override;
};

class TutorialPageButton : public MonoBehaviour {
public:
    static constexpr std::string_view kPageId = "help_button";
    void ShowPage();
};

// Continues the tutorial window when its button is clicked.
class TutorialCloseButton : public MonoBehaviour {
public:
    Ref<Button> button;
    void Start() override;
    void OnClick();
};

ENGINE_REFLECT_DECLARE(TutorialTriggerZone);
ENGINE_REFLECT_DECLARE(TutorialTrigger);
ENGINE_REFLECT_DECLARE(TutorialPageButton);
ENGINE_REFLECT_DECLARE(TutorialCloseButton);

}  // namespace longhaul
