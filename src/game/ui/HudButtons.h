#pragma once
// The driving HUD's touch buttons, lamps and icons. A button never calls the truck: its handler
// raises one UIEvents event that the truck's input or gameplay component carries out. A lamp or
// icon mirrors the truck's state from a TruckEvents or GameEvents event. Handlers are bound to
// the buttons by authored click listeners (the operations UiTypes.cpp registers); hub handlers
// are added on enable and removed on disable.
//
// The give-way request belongs to VehicleAnnounceButton alone; the horn button only raises
// UIEvents::OnHornButton.
#include "game/Platform.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/PointerEvents.h"

namespace engine {
class AudioClip;
class AudioSource;
class Button;
class Graphic;
}  // namespace engine

namespace longhaul {

enum class ParkingKind : int;
enum class TurnSignalSide : int;

// A tinted lamp: shows onColor or offColor in its target graphic.
class HudLamp : public MonoBehaviour {
public:
    // (229, 156, 0) / 255.
    static constexpr Color kOnColor{229.0f / 255.0f, 156.0f / 255.0f, 0.0f, 1.0f};

    Ref<Graphic> target;
    Color onColor = kOnColor;
    Color offColor = Color::white;

    // Writes onColor or offColor into the target; nothing without one.
    void ShowState(bool on);
};

// Lit while the truck's cruise control is on; the button asks for a toggle. It also keeps whether
// the engine runs and whether the reported speed reaches kMinimumSpeed; the button does not use
// either.
class CruiseControlButton : public HudLamp {
public:
    static constexpr int kMinimumSpeed = 20;

    bool engineRunning = false;
    bool fastEnough = false;

    void OnEnable() override;
    void OnDisable() override;
    void Press();
    void OnCruiseControlChanged(bool on);
    void OnEngineStateChanged(int state);
    void OnSpeedReported(int speed);
};

// Lit while the engine runs (state 1, or 2 as announced when the truck spawns running); on enable it
// takes the player truck's present engine state, so a lamp shown late is not left stale. Its first
// button asks for a start while the last reported state is "stopped" (3, also before any report)
// and for a stop otherwise; the second button raises UIEvents::OnSteeringModeB.
class EngineButton : public HudLamp {
public:
    static constexpr int kRunning = 1;
    static constexpr int kStopped = 3;

    int engineState = kStopped;

    void OnEnable() override;
    void OnDisable() override;
    void Press();
    void PressSecond();
    void OnEngineStateChanged(int state);
};

// Lit while the horn sounds; raises 1 when pressed and 0 when released.
class HornButton : public HudLamp, public IPointerDownHandler, public IPointerUpHandler {
public:
    void OnEnable() override;
    void OnDisable() override;
    void OnPointerDown(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;
    void Press();
    void Release();
    void OnHornChanged(bool on);
};

// Lit while the cab's animated part is open; the button asks to toggle it.
class WheelToggleButton : public HudLamp {
public:
    void OnEnable() override;
    void OnDisable() override;
    void Press();
    void OnCabinAnimatorToggled(bool on);
};

// Shows the icon of the headlight mode (0, 1 or 2; none for another mode); the button asks for
// the next mode.
class HeadlightModeIcons : public MonoBehaviour {
public:
    Ref<GameObject> modeZero;
    Ref<GameObject> modeOne;
    Ref<GameObject> modeTwo;

    void OnEnable() override;
    void OnDisable() override;
    void Press();
    void OnHeadlightModeChanged(int mode);
};

// Its icon is active while the light switch is on.
class LightSwitchIcon : public MonoBehaviour {
public:
    Ref<GameObject> icon;

    void OnEnable() override;
    void OnDisable() override;
    void OnLightSwitchChanged(bool on);
};

// Buttons that only raise their event.
class LightButton : public MonoBehaviour {
public:
    void Press();
};
class CameraButton : public MonoBehaviour {
public:
    void Press();
};
class WindowButton : public MonoBehaviour {
public:
    void Press();
};
class ExtraButton : public MonoBehaviour {
public:
    void Press();
};
class ExtraButtonB : public MonoBehaviour {
public:
    void Press();
};

// Shows startedObject once a job has started and idleObject after the truck, the job or the
// location changed. At enable it shows the started state when the current job has begun and
// leaves the objects as authored otherwise.
class JobStateIcons : public MonoBehaviour {
public:
    Ref<GameObject> idleObject;
    Ref<GameObject> startedObject;

    void OnEnable() override;
    void OnDisable() override;
    void ShowStarted();
    void ShowIdle();
    void OnActiveTruckChanged(bool charge);
    void OnRelocateRequested(ParkingKind location);
};

// The turn-signal pair: its two buttons raise UIEvents::OnModeButtonPressed (the turn-signal
// buttons) with side 1 and 2; each blink shows the lit or dark object of its side and plays or
// stops the tick sound.
class TurnSignalButtons : public MonoBehaviour {
public:
    Ref<GameObject> sideOneLit;
    Ref<GameObject> sideOneDark;
    Ref<GameObject> sideTwoLit;
    Ref<GameObject> sideTwoDark;
    Ref<AudioSource> tickSound;
    Ref<engine::Button> sideOneButton;
    Ref<engine::Button> sideTwoButton;

    // The click listeners and the blink subscription come and go together.
    void OnEnable() override;
    void OnDisable() override;
    void PressSideOne();
    void PressSideTwo();
    void OnTurnSignalBlink(int side, bool lit);
};

// Asks the traffic ahead to give way to the player truck, then plays its click.
class VehicleAnnounceButton : public MonoBehaviour {
public:
    Ref<AudioClip> clickClip;

    void Press();
};

ENGINE_REFLECT_DECLARE(HudLamp);
ENGINE_REFLECT_DECLARE(CruiseControlButton);
ENGINE_REFLECT_DECLARE(EngineButton);
ENGINE_REFLECT_DECLARE(HornButton);
ENGINE_REFLECT_DECLARE(WheelToggleButton);
ENGINE_REFLECT_DECLARE(HeadlightModeIcons);
ENGINE_REFLECT_DECLARE(LightSwitchIcon);
ENGINE_REFLECT_DECLARE(LightButton);
ENGINE_REFLECT_DECLARE(CameraButton);
ENGINE_REFLECT_DECLARE(WindowButton);
ENGINE_REFLECT_DECLARE(ExtraButton);
ENGINE_REFLECT_DECLARE(ExtraButtonB);
ENGINE_REFLECT_DECLARE(JobStateIcons);
ENGINE_REFLECT_DECLARE(TurnSignalButtons);
ENGINE_REFLECT_DECLARE(VehicleAnnounceButton);

}  // namespace longhaul
