#pragma once
// The HUD's gearbox controls: the gear panel (label, shift buttons, the automatic selector's marks
// and the reverse beeper), the selector lever and the single shift buttons. None of them touches
// the drivetrain's gear: they raise UIEvents::OnHudCommand (GearCommand codes) and the player
// truck's controller turns the code into a gear request, with its refusals.
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/events/UIEvents.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/KeyCode.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Animator.h"
#include "platform/time/Coroutine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace longhaul {

class Drivetrain;

// The drivetrain of the game manager's player truck object; none without one.
Ref<Drivetrain> PlayerTruckDrivetrain();

class GearShiftPanel : public MonoBehaviour {
public:
    static constexpr std::string_view kReverseLabel = "R";
    static constexpr std::string_view kManualNeutralLabel = "N";
    static constexpr std::string_view kAutomaticNeutralLabel = "P";
    static constexpr std::string_view kForwardParameter = "forward";
    static constexpr float kRestoreSeconds = 2.0f;

    Ref<Button> upButton;
    Ref<Button> upButtonAlt;
    Ref<Button> downButton;
    Ref<Button> downButtonAlt;
    Ref<Animator> selectorAnimator;
    Ref<GameObject> automaticLayoutA;
    Ref<GameObject> manualLayoutA;
    Ref<GameObject> automaticLayoutB;
    Ref<GameObject> automaticLayoutC;
    Ref<GameObject> manualLayoutB;
    Ref<GameObject> manualLayoutC;
    Ref<Graphic> driveHighlight;
    Ref<Graphic> reverseHighlight;
    Color32 idleColor{93, 94, 96, 255};
    Color32 activeColor{19, 19, 20, 255};
    Ref<Text> gearLabel;
    Ref<Text> gearLabelShadow;
    bool automatic = false;
    Ref<UIEvents> hub;
    std::vector<Ref<GameObject>> extraObjects;
    Ref<AudioSource> reverseBeeper;
    Coroutine restoreRoutine;
    bool beeperPaused = false;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    // Follows the current truck's transmission value: 0 the automatic layout, else the manual.
    void ApplyTransmission();
    // GearCommand::Drive marks the first preset, GearCommand::Reverse the second.
    void HighlightPreset(int preset);
    void PressUp();
    void PressDown();
    // Bound to the gearbox reports: 0 reverse, 1 neutral, 2 and up the forward gears.
    void ShowGear(int gear);
    void PauseBeeper();
    void ResumeBeeper();

private:
    void Press(GearCommand manualCommand, GearCommand automaticCommand);
    void SetLabels(std::string_view text);
    void Raise(GearCommand command);
    IEnumerator RestoreUpButton();
};

class GearLeverToggle : public MonoBehaviour {
public:
    static constexpr std::string_view kFlipRoutine = "FlipRoutine";
    static constexpr float kLeverTravel = 50.0f;

    int leverState = 0;
    bool busy = false;
    Ref<Transform> lever;

    void Start() override;
    void Press();
    // Moves the lever and asks for the preset gear of its new position: 1 the second preset
    // (GearCommand::Reverse), 0 the first (GearCommand::Drive), through the HUD command.
    IEnumerator FlipRoutine();
};

class ShiftButton : public MonoBehaviour {
public:
    static constexpr KeyCode kUpKey = KeyCode::F;
    static constexpr KeyCode kDownKey = KeyCode::V;

    int direction = 0;  // 0 raises GearCommand::ShiftUp, 1 GearCommand::ShiftDown
    Ref<GameObject> hint;

    // The keys F and V are read by one keyboard step per frame that runs while any shift button
    // exists, active or not, so each release raises its command once.
    void Awake() override;
    void OnDestroy() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void Press();
    void ShowHint();
    void HideHint();
    // Requests the drivetrain's current gear again while the engine runs.
    void ReapplyGear(Ref<Button> button);

    // The keyboard step: a release of F raises GearCommand::ShiftUp, of V GearCommand::ShiftDown.
    static void ReadShiftKeys();
    static int liveButtonCount();

private:
    bool counted_ = false;
};

ENGINE_REFLECT_DECLARE(GearShiftPanel);
ENGINE_REFLECT_DECLARE(GearLeverToggle);
ENGINE_REFLECT_DECLARE(ShiftButton);

void RegisterGearShiftMessages();  // GearShiftControls.cpp

}  // namespace longhaul
