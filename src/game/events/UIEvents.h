#pragma once
// The hub of the player's on-screen input and of map and HUD notices: the HUD's driving controls
// and buttons, the map screen's pan, zoom and marker selection. Handlers and raises work as
// HubEvent.h describes; a raiser fetches the hub each time:
//     UIEvents::GetInstance()->RaiseOnGearCommand(GearCommand::ShiftUp);
// The hub passes values through unchecked; listeners ignore values they do not handle.
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "game/core/HubEvent.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// An on-screen driving control.
enum class HudControlId : int { Throttle = 0, Brake = 1, SteerLeft = 2, SteerRight = 3 };
// RelocationNotice is sent by navigation after the truck was put back on its route; it asks for
// no gear.
enum class GearCommand : int { ShiftUp = 0, ShiftDown = 1, Drive = 2, Reverse = 3, RelocationNotice = 4 };
enum class TurnSignalSide : int { Left = 1, Right = 2 };
enum class HornButtonState : int { Released = 0, Pressed = 1 };

using UIControlValueChangedHandler = std::function<void(HudControlId id, float value)>;
using UIControlReleasedHandler = std::function<void(HudControlId id)>;
using UIDriveDirectionSelectedHandler = std::function<void(GearCommand command)>;
using UIGearDisplayRefreshHandler = std::function<void()>;
using UISteerDirectionSetHandler = std::function<void(int steering)>;
using UITurnSignalButtonHandler = std::function<void(TurnSignalSide side)>;
using UITurnSignalCancelledHandler = std::function<void()>;
using UICameraButtonPressedHandler = std::function<void()>;
using UIMapScreenOpenedHandler = std::function<void()>;
using UIMapScreenClosedHandler = std::function<void()>;
using UIMeterAWarningHandler = std::function<void()>;
using UIGearLabelTextHandler = std::function<void(std::string text)>;
using UISpeedHoldSetHandler = std::function<void(float speed)>;
using UISpeedHoldClearedHandler = std::function<void()>;
using UICruiseToggleRequestedHandler = std::function<void()>;
using UIGearCommandHandler = std::function<void(GearCommand command)>;
using UIEngineStartRequestedHandler = std::function<void()>;
using UIEngineStartPressedHandler = std::function<void()>;
using UIEngineStartReleasedHandler = std::function<void()>;
using UIEngineStopPressedHandler = std::function<void()>;
using UICabinAnimatorButtonHandler = std::function<void()>;
using UILightButtonPressedHandler = std::function<void()>;
using UIHornButtonHandler = std::function<void(HornButtonState state)>;
using UIButtonAction35Handler = std::function<void()>;
using UIClutchButtonPressedHandler = std::function<void()>;
using UIButtonAction37Handler = std::function<void()>;
using UISceneChosenHandler = std::function<void()>;
using UITowButtonPressedHandler = std::function<void()>;
using UIMapPannedHandler = std::function<void(Vector3 offset)>;
using UIMapZoomedHandler = std::function<void(float zoom)>;
using UIMapMarkerSelectedHandler = std::function<void(Ref<Object> target)>;
using UIMapMarkerSelectionClearedHandler = std::function<void()>;

// The handler types of the events nothing raises, named after what they carry.
using UISignalHandler = std::function<void()>;
using UIIntObjectFloatHandler = std::function<void(int, Ref<Object>, float)>;
using UIBoolFloatHandler = std::function<void(bool, float)>;

class UIEvents : public MonoBehaviour {
public:
    // The hub object's name, for the scene and for the lookup.
    static constexpr std::string_view kObjectName = "UIEvents";

    // The cached hub, else the UIEvents component of the active object named kObjectName.
    static Ref<UIEvents> GetInstance();

    // Keeps the hub's object across scene loads; a hub that wakes while another, already
    // fetched hub lives destroys its own object.
    void Awake() override;

    LONGHAUL_HUB_EVENT(OnControlValueChanged, UIControlValueChangedHandler)
    LONGHAUL_HUB_EVENT(OnUnraised01, UISignalHandler)
    LONGHAUL_HUB_EVENT(OnUnraised02, UISignalHandler)
    LONGHAUL_HUB_EVENT(OnControlReleased, UIControlReleasedHandler)
    LONGHAUL_HUB_EVENT(OnDriveDirectionSelected, UIDriveDirectionSelectedHandler)
    LONGHAUL_HUB_EVENT(OnGearDisplayRefresh, UIGearDisplayRefreshHandler)
    LONGHAUL_HUB_EVENT(OnSteerDirectionSet, UISteerDirectionSetHandler)
    LONGHAUL_HUB_EVENT(OnTurnSignalButton, UITurnSignalButtonHandler)
    LONGHAUL_HUB_EVENT(OnTurnSignalCancelled, UITurnSignalCancelledHandler)
    LONGHAUL_HUB_EVENT(OnUnraised09, UIIntObjectFloatHandler)
    LONGHAUL_HUB_EVENT(OnUnraised10, UISignalHandler)
    LONGHAUL_HUB_EVENT(OnCameraButtonPressed, UICameraButtonPressedHandler)
    LONGHAUL_HUB_EVENT(OnMapScreenOpened, UIMapScreenOpenedHandler)
    LONGHAUL_HUB_EVENT(OnMapScreenClosed, UIMapScreenClosedHandler)
    LONGHAUL_HUB_EVENT(OnMeterAWarning, UIMeterAWarningHandler)
    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnUnraised15, UISignalHandler)
    LONGHAUL_HUB_EVENT(OnGearLabelText, UIGearLabelTextHandler)
    LONGHAUL_HUB_EVENT(OnUnraised17, UIBoolFloatHandler)
    LONGHAUL_HUB_EVENT(OnUnraised18, UISignalHandler)
    LONGHAUL_HUB_EVENT(OnUnraised19, UISignalHandler)
    LONGHAUL_HUB_EVENT(OnUnraised20, UISignalHandler)
    LONGHAUL_HUB_EVENT(OnUnraised21, UISignalHandler)
    LONGHAUL_HUB_EVENT(OnSpeedHoldSet, UISpeedHoldSetHandler)
    LONGHAUL_HUB_EVENT(OnSpeedHoldCleared, UISpeedHoldClearedHandler)
    LONGHAUL_HUB_EVENT(OnUnraised24, UISignalHandler)
    LONGHAUL_HUB_EVENT(OnCruiseToggleRequested, UICruiseToggleRequestedHandler)
    LONGHAUL_HUB_EVENT(OnGearCommand, UIGearCommandHandler)
    LONGHAUL_HUB_EVENT(OnEngineStartRequested, UIEngineStartRequestedHandler)
    LONGHAUL_HUB_EVENT(OnEngineStartPressed, UIEngineStartPressedHandler)
    LONGHAUL_HUB_EVENT(OnEngineStartReleased, UIEngineStartReleasedHandler)
    LONGHAUL_HUB_EVENT(OnEngineStopPressed, UIEngineStopPressedHandler)
    LONGHAUL_HUB_EVENT(OnCabinAnimatorButton, UICabinAnimatorButtonHandler)
    LONGHAUL_HUB_EVENT(OnLightButtonPressed, UILightButtonPressedHandler)
    LONGHAUL_HUB_EVENT(OnHornButton, UIHornButtonHandler)
    LONGHAUL_HUB_EVENT(OnHeadlightButtonPressed, Action<>)
    LONGHAUL_HUB_EVENT(OnButtonAction35, UIButtonAction35Handler)
    LONGHAUL_HUB_EVENT(OnClutchButtonPressed, UIClutchButtonPressedHandler)
    LONGHAUL_HUB_EVENT(OnButtonAction37, UIButtonAction37Handler)
    LONGHAUL_HUB_EVENT(OnSceneChosen, UISceneChosenHandler)
    LONGHAUL_HUB_EVENT(OnTowButtonPressed, UITowButtonPressedHandler)
    LONGHAUL_HUB_EVENT(OnFuelGaugeChanged, Action<float, float>)  // value, maximum
    LONGHAUL_HUB_EVENT(OnMapPanned, UIMapPannedHandler)
    LONGHAUL_HUB_EVENT(OnMapZoomed, UIMapZoomedHandler)
    LONGHAUL_HUB_EVENT(OnMapMarkerSelected, UIMapMarkerSelectedHandler)
    LONGHAUL_HUB_EVENT(OnMapMarkerSelectionCleared, UIMapMarkerSelectionClearedHandler)

    // Second names used elsewhere in the game for the same events.
    LONGHAUL_HUB_ALIAS(OnControlOptionSelected, OnControlReleased)
    LONGHAUL_HUB_ALIAS(OnUnraised04, OnDriveDirectionSelected)
    LONGHAUL_HUB_ALIAS(OnGaugeAlert, OnGearDisplayRefresh)
    LONGHAUL_HUB_ALIAS(OnControlObjectSelected, OnSteerDirectionSet)
    LONGHAUL_HUB_ALIAS(OnModeButtonPressed, OnTurnSignalButton)
    LONGHAUL_HUB_ALIAS(OnLayerWatchRefreshed, OnTurnSignalCancelled)
    LONGHAUL_HUB_ALIAS(OnWidgetReachedMinimum, OnMeterAWarning)
    LONGHAUL_HUB_ALIAS(OnStatusMessage, OnGearLabelText)
    LONGHAUL_HUB_ALIAS(OnIndicatorValue, OnSpeedHoldSet)
    LONGHAUL_HUB_ALIAS(OnIndicatorReset, OnSpeedHoldCleared)
    LONGHAUL_HUB_ALIAS(OnCouplingRequested, OnCruiseToggleRequested)
    LONGHAUL_HUB_ALIAS(OnCruiseControlToggled, OnCruiseToggleRequested)
    LONGHAUL_HUB_ALIAS(OnHudCommand, OnGearCommand)
    LONGHAUL_HUB_ALIAS(OnUnraised27, OnEngineStartRequested)
    LONGHAUL_HUB_ALIAS(OnSteeringModeA, OnEngineStartPressed)
    LONGHAUL_HUB_ALIAS(OnSteeringModeB, OnEngineStartReleased)
    LONGHAUL_HUB_ALIAS(OnSteeringModeC, OnEngineStopPressed)
    LONGHAUL_HUB_ALIAS(OnWheelButtonPressed, OnCabinAnimatorButton)
    LONGHAUL_HUB_ALIAS(OnCouplingButton, OnHornButton)
    LONGHAUL_HUB_ALIAS(OnButtonAction34, OnHeadlightButtonPressed)
    LONGHAUL_HUB_ALIAS(OnHintClosed, OnClutchButtonPressed)
    LONGHAUL_HUB_ALIAS(OnWindowButtonPressed, OnTowButtonPressed)
    LONGHAUL_HUB_ALIAS(OnSteeringInput, OnFuelGaugeChanged)
    LONGHAUL_HUB_ALIAS(OnMapMarkerShown, OnMapMarkerSelected)
    LONGHAUL_HUB_ALIAS(OnMapMarkerChanged, OnMapMarkerSelectionCleared)
};

ENGINE_REFLECT_DECLARE(UIEvents);

}  // namespace longhaul
