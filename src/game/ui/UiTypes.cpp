/*
 * Registers the interface components with the engine, along with the methods that authored button
 * events may call by name. RegisterTypes takes groups of types, and each
 * UIEventOperations::Register line ties a type name and a method name to a member function.
 * Throughout the function a type is registered before its operations, though sometimes several
 * calls earlier. Two message tables are also filled, each behind a static that lets it happen only
 * once per run.
 */
#include "game/ui/UiTypes.h"

#include "game/ui/CameraModeToggleButton.h"
#include "game/ui/ColorPicker.h"
#include "game/ui/DeliveryChoicePopup.h"
#include "game/ui/DeliverySummaryWindow.h"
#include "game/ui/DialogBox.h"
#include "game/ui/GearLabel.h"
#include "game/ui/LayoutHelpers.h"
#include "game/ui/OrbitCameraRig.h"
#include "game/ui/PanelTransitions.h"
#include "game/ui/PersistenceHolder.h"
#include "game/ui/PopupPanel.h"
#include "game/ui/RateAppPopup.h"
#include "game/ui/RouteInfoView.h"
#include "game/ui/SceneBehaviours.h"
#include "game/ui/ToastView.h"
#include "game/ui/TruckCards.h"
#include "game/ui/TurnSignalController.h"
#include "game/ui/TutorialManager.h"
#include "game/ui/TutorialTriggers.h"
#include "game/ui/TutorialPageView.h"
#include "game/ui/TutorialData.h"
#include "game/ui/HudController.h"
#include "game/ui/HudButtons.h"
#include "game/ui/HudKeys.h"
#include "game/ui/ProfileGatedWindow.h"
#include "game/ui/UIWindowManager.h"
#include "game/ui/UppercaseText.h"
#include "game/ui/UIClickSound.h"
#include "game/ui/AnimatorBoolToggle.h"
#include "game/ui/GearShiftControls.h"
#include "game/ui/NeedleGauges.h"
#include "game/ui/HudReadouts.h"
#include "game/ui/GameClockText.h"
#include "game/ui/RestViews.h"
#include "game/ui/ServicePopups.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// A second call repeats the type and operation registrations; only the two message tables are
// guarded against it. Taking a pointer to a member needs the complete class, so a new component
// with an operation also needs its header included above.
void RegisterUiTypes() {
    engine::RegisterTypes<PaintColorPicker, TwoAxisSlider, ColorSquareTexture>();
    engine::RegisterTypes<ColorChannel, ColorChannelSlider, ColorChannelSliderImage, HexColorField>();
    // NamedWindow is registered in its own right because it is the element type of the manager's
    // reflected windows list. The calls are not sorted by dependency: TutorialManager stands here,
    // while TutorialData, which its pages refer to, follows further down.
    engine::RegisterTypes<DeliveryChoicePopup, DeliverySummaryWindow, PopupPanel, DialogButton, DialogBox, PersistenceHolder, RateAppPopup, ToastView, TutorialManager, UIWindow, UIWindowManager::NamedWindow, UIWindowManager>();
    engine::RegisterTypes<UIToggleWindow, UIAnimatedWindow, DialogPreset, PanelTransitions, PanelTransitionsTester, UppercaseText, GridCellFitter, FillHorizontalLayoutGroup>();
    // Operations that authored button events may name.
    engine::UIEventOperations::Register<DialogBox>("DialogBox", "Show", &DialogBox::Show);
    // The compiler checks the member pointer but not the two strings. If a method is renamed in
    // code, its string should stay as it is unless the authored events that name it are changed as
    // well.
    engine::UIEventOperations::Register<DialogBox>("DialogBox", "Hide", &DialogBox::Hide);
    engine::UIEventOperations::Register<DialogBox>("DialogBox", "SetTitle", &DialogBox::SetTitle);
    engine::UIEventOperations::Register<DialogBox>("DialogBox", "SetMessage", &DialogBox::SetMessage);
    engine::UIEventOperations::Register<DialogPreset>("DialogPreset", "Open", &DialogPreset::Open);
    engine::RegisterTypes<RouteInfoView, RouteClearBanner>();
    // Message tables only grow: the methods are added once per run.
    static const bool messages = (RegisterRouteInfoMessages(), true);
    (void)messages;
    engine::RegisterTypes<CameraModeToggleButton, TurnSignalController>();
    engine::RegisterTypes<GearLabel>();
    // TutorialPageView has pure virtual methods, so no object can be of exactly this type; the
    // window found at run time is of a derived class. TutorialCloseButton gets no operation below
    // because it adds its own click listener in Start.
    engine::RegisterTypes<TutorialMarkedArea, TutorialData, TutorialPageView, TutorialTriggerZone, TutorialTrigger, TutorialPageButton, TutorialCloseButton, TutorialPopupListener>();
    engine::RegisterTypes<ReadoutColorStep, HudController>();
    engine::RegisterTypes<OrbitCameraRig>();
    // The showroom rig's input operations, for the scenes' drag, pinch and button handlers.
    engine::UIEventOperations::Register<OrbitCameraRig>("OrbitCameraRig", "AddYaw", &OrbitCameraRig::AddYaw);
    engine::UIEventOperations::Register<OrbitCameraRig>("OrbitCameraRig", "AddPitch", &OrbitCameraRig::AddPitch);
    engine::UIEventOperations::Register<OrbitCameraRig>("OrbitCameraRig", "AddZoom", &OrbitCameraRig::AddZoom);
    engine::UIEventOperations::Register<OrbitCameraRig>("OrbitCameraRig", "TurnToYaw", &OrbitCameraRig::TurnToYaw);
    engine::UIEventOperations::Register<OrbitCameraRig>("OrbitCameraRig", "TurnToPitch", &OrbitCameraRig::TurnToPitch);
    engine::UIEventOperations::Register<OrbitCameraRig>("OrbitCameraRig", "SetDistance", &OrbitCameraRig::SetDistance);
    // The event needs no page id, since ShowPage asks for the fixed kPageId. An object that needs
    // another page can carry a TutorialTrigger, whose pageId is a field.
    engine::UIEventOperations::Register<TutorialPageButton>("TutorialPageButton", "ShowPage", &TutorialPageButton::ShowPage);
    engine::UIEventOperations::Register<TutorialPopupListener>("TutorialPopupListener", "OnAccept", &TutorialPopupListener::OnAccept);
    // Registering HudController as a type does not by itself give events a method to name; each
    // method needs a line of its own, as here.
    engine::UIEventOperations::Register<HudController>("HudController", "ToggleSideMenu", &HudController::ToggleSideMenu);
    engine::UIEventOperations::Register<HudController>("HudController", "ConfirmRelocation", &HudController::ConfirmRelocation);
    engine::UIEventOperations::Register<HudController>("HudController", "CloseOfferPanel", &HudController::CloseOfferPanel);
    engine::UIEventOperations::Register<HudController>("HudController", "TeleportAndCloseOffer",
                                                     &HudController::TeleportAndCloseOffer);
    engine::UIEventOperations::Register<HudController>("HudController", "PayAndRest", &HudController::PayAndRest);
    // Types in these three calls that have no Register line below, such as HornButton and
    // IgnitionKey, get no operation from this function.
    engine::RegisterTypes<HudLamp, CruiseControlButton, EngineButton, HornButton, WheelToggleButton, HeadlightModeIcons>();
    engine::RegisterTypes<LightSwitchIcon, LightButton, CameraButton, WindowButton, ExtraButton, ExtraButtonB>();
    engine::RegisterTypes<JobStateIcons, TurnSignalButtons, VehicleAnnounceButton, IgnitionKey, SpeedHoldButton,
                          ProfileGatedWindow>();
    engine::UIEventOperations::Register<CruiseControlButton>("CruiseControlButton", "Press", &CruiseControlButton::Press);
    // EngineButton has two operations, and "Press" recurs under many types, so neither the type
    // name nor the method name identifies an operation alone; the pair does.
    engine::UIEventOperations::Register<EngineButton>("EngineButton", "Press", &EngineButton::Press);
    engine::UIEventOperations::Register<EngineButton>("EngineButton", "PressSecond", &EngineButton::PressSecond);
    engine::UIEventOperations::Register<WheelToggleButton>("WheelToggleButton", "Press", &WheelToggleButton::Press);
    engine::UIEventOperations::Register<HeadlightModeIcons>("HeadlightModeIcons", "Press", &HeadlightModeIcons::Press);
    engine::UIEventOperations::Register<LightButton>("LightButton", "Press", &LightButton::Press);
    engine::UIEventOperations::Register<CameraButton>("CameraButton", "Press", &CameraButton::Press);
    engine::UIEventOperations::Register<WindowButton>("WindowButton", "Press", &WindowButton::Press);
    // ExtraButton and ExtraButtonB are separate types, each with its own Press. When a line like
    // this is copied, the type string has to be changed along with the template argument and the
    // pointer, because a stale string still compiles.
    engine::UIEventOperations::Register<ExtraButton>("ExtraButton", "Press", &ExtraButton::Press);
    engine::UIEventOperations::Register<ExtraButtonB>("ExtraButtonB", "Press", &ExtraButtonB::Press);
    engine::UIEventOperations::Register<VehicleAnnounceButton>("VehicleAnnounceButton", "Press", &VehicleAnnounceButton::Press);
    engine::RegisterTypes<TimeOfDayGrading, FadeOnTruckSpawn, SocialLoginButton, OptionHighlight, AudioAuxSwitch, LookAtTarget>();
    engine::RegisterTypes<MenuButton>();
    engine::RegisterTypes<FollowTargetHeight, PauseButton, ActiveToggle, SelfDestruct, KeepAcrossScenes, DebugOnlyObject, DebugRepair>();
    // These operations belong to types from all three calls above: SocialLoginButton is in the
    // first, MenuButton in the second and PauseButton in the third.
    engine::UIEventOperations::Register<SocialLoginButton>("SocialLoginButton", "Press", &SocialLoginButton::Press);
    engine::UIEventOperations::Register<PauseButton>("PauseButton", "Press", &PauseButton::Press);
    engine::UIEventOperations::Register<MenuButton>("MenuButton", "Press", &MenuButton::Press);
    engine::UIEventOperations::Register<ActiveToggle>("ActiveToggle", "Press", &ActiveToggle::Press);
    engine::UIEventOperations::Register<DebugOnlyObject>("DebugOnlyObject", "AddCurrency", &DebugOnlyObject::AddCurrency);
    engine::UIEventOperations::Register<DebugRepair>("DebugRepair", "RepairSelectedTruck", &DebugRepair::RepairSelectedTruck);
    // No type in this call or the next has an operation registered in this function, so an
    // authored event aimed at one of them finds no method from here.
    engine::RegisterTypes<TruckDealerWindow, BuyTruckWindow, GarageWindow, TruckSelectWindow, TruckCardBase>();
    engine::RegisterTypes<TruckDealerItem, TruckCardView, TruckInfoPanel, TruckSelectItem>();
    // The type itself is registered further up, in the call that starts with TimeOfDayGrading;
    // removing the component means removing it in both places.
    engine::UIEventOperations::Register<OptionHighlight>("OptionHighlight", "Highlight", &OptionHighlight::Highlight);
    engine::RegisterTypes<GearShiftPanel, GearLeverToggle, ShiftButton>();
    // The comma expression runs the registration and then yields true, which gives the static a
    // value to hold. Initialisation happens the first time control passes here and is skipped on
    // later calls, so the messages are not added twice. The cast to void below only keeps the
    // otherwise unread variable from causing a warning.
    static const bool gearMessages = (RegisterGearShiftMessages(), true);
    (void)gearMessages;
    engine::UIEventOperations::Register<GearShiftPanel>("GearShiftPanel", "PressUp", &GearShiftPanel::PressUp);
    engine::UIEventOperations::Register<GearShiftPanel>("GearShiftPanel", "PressDown", &GearShiftPanel::PressDown);
    engine::UIEventOperations::Register<GearLeverToggle>("GearLeverToggle", "Press", &GearLeverToggle::Press);
    engine::UIEventOperations::Register<ShiftButton>("ShiftButton", "Press", &ShiftButton::Press);
    // The gauges, readouts, clock and rest views in this call and the next three are registered as
    // types only, with no operations.
    engine::RegisterTypes<RevCounterNeedle, ProgressIndicator, FuelGaugeView, DashboardSwitcher>();
    engine::RegisterTypes<MeterABar, MeterBBar, RpmBar, SpeedReadout, SpeedLimitReadout, SpeedUnitLabel, DamageReadout>();
    engine::RegisterTypes<GameClockText>();
    engine::RegisterTypes<RestOverlayView, RestZonePopupView>();
    engine::RegisterTypes<UIClickSound, AnimatorBoolToggle>();
    // UIClickSound adds no listener of its own, unlike TutorialCloseButton, so a button that names
    // Play in its authored event depends on this line for its sound.
    engine::UIEventOperations::Register<UIClickSound>("UIClickSound", "Play", &UIClickSound::Play);
    engine::UIEventOperations::Register<AnimatorBoolToggle>("AnimatorBoolToggle", "Toggle", &AnimatorBoolToggle::Toggle);
    engine::RegisterTypes<RatingPanel, RatingStarButton, FeedbackPanel, RemindPanel>();
    engine::UIEventOperations::Register<RatingPanel>("RatingPanel", "Submit", &RatingPanel::Submit);
    // The string follows the method's real name, OnPress, and not the "Press" used for the HUD
    // buttons; an authored event has to use the same spelling.
    engine::UIEventOperations::Register<RatingStarButton>("RatingStarButton", "OnPress", &RatingStarButton::OnPress);
    engine::UIEventOperations::Register<FeedbackPanel>("FeedbackPanel", "Send", &FeedbackPanel::Send);
    engine::UIEventOperations::Register<FeedbackPanel>("FeedbackPanel", "Close", &FeedbackPanel::Close);
    // The panel's two choices are separate operations, so each button's event names the method it
    // wants.
    engine::UIEventOperations::Register<RemindPanel>("RemindPanel", "RateNow", &RemindPanel::RateNow);
    engine::UIEventOperations::Register<RemindPanel>("RemindPanel", "Later", &RemindPanel::Later);
    engine::RegisterTypes<RepairPopup, ParkingZonePopup, MeterAShopItem>();
    engine::UIEventOperations::Register<RepairPopup>("RepairPopup", "Repair", &RepairPopup::Repair);
    engine::UIEventOperations::Register<ParkingZonePopup>("ParkingZonePopup", "Relocate", &ParkingZonePopup::Relocate);
    engine::UIEventOperations::Register<MeterAShopItem>("MeterAShopItem", "FadeOut", &MeterAShopItem::FadeOut);
    engine::UIEventOperations::Register<MeterAShopItem>("MeterAShopItem", "BuyRest", &MeterAShopItem::BuyRest);
}

}  // namespace longhaul
