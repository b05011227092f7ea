/*
 * Events rebind the readout to the current truck, and a successful binding starts two coroutines
 * that read the drivetrain and the vehicle input and write the results to the HUD. The coroutines
 * test the shared truck reference on each pass, so clearing it is enough to end them. Unit changes
 * arrive through the settings event and alter the label and the factor behind the red threshold,
 * not the speed value itself. Disabling removes the event handlers and stops both coroutines.
 */
#include "game/vehicle/PlayerTruckMonitor.h"

#include <cmath>
#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/core/SettingsStore.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/events/GameEvents.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/VehicleChassis.h"
#include "game/vehicle/VehicleInput.h"
#include "game/world/NavigationManager.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/EngineObjects.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace longhaul {

namespace {

// Counts a routine as running from its start to its end, however it ends.
struct RunningMark {
    // The mark lives in the coroutine's frame, so the count also drops when a routine is destroyed
    // while waiting at a yield.
    explicit RunningMark(int& count) : count_(count) { ++count_; }
    ~RunningMark() { --count_; }
    // A copy would decrement the count a second time without having raised it.
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    int& count_;
};

}  // namespace

void PlayerTruckMonitor::Start() {
    RefreshUnits();
    // Remembers the text's own colour, to restore it after the speed has been shown in red.
    if (speedText) normalColour = speedText->color;
}

void PlayerTruckMonitor::OnEnable() {
    SettingsStore::AddChanged(this, &PlayerTruckMonitor::RefreshUnits);
    GameEvents::AddOnGameSceneReady(this, &PlayerTruckMonitor::BindToCameraTarget);
    GameEvents::AddOnPlayerTruckSpawned(this, &PlayerTruckMonitor::BindToCameraTarget);
}

void PlayerTruckMonitor::OnDisable() {
    SettingsStore::RemoveChanged(this, &PlayerTruckMonitor::RefreshUnits);
    GameEvents::RemoveOnGameSceneReady(this, &PlayerTruckMonitor::BindToCameraTarget);
    GameEvents::RemoveOnPlayerTruckSpawned(this, &PlayerTruckMonitor::BindToCameraTarget);
    StopRoutines();
}

void PlayerTruckMonitor::RefreshUnits() {
    // A label other than "km" selects miles per hour.
    const bool kilometres = SettingsStore::GetDistanceUnitLabel() == kKilometreLabel;
    speedUnitFactor = kilometres ? kKmhFactor : kMphFactor;
    if (unitText) unitText->text = std::string(kilometres ? kKmhLabel : kMphLabel);
}

void PlayerTruckMonitor::BindToPlayerTruck() {
    CareerState* career = CareerContext::Get();
    // With no career the reference is cleared, and routines still running end at their next pass.
    truck = career ? career->playerTruck : Ref<PlayerTruckController>();
    if (!truck) return;
    body = truck->GetComponent<Rigidbody>();
    drivetrain = truck->GetComponent<Drivetrain>();
    StartRoutines();
}

void PlayerTruckMonitor::BindToCameraTarget() {
    const Ref<Camera> main = Camera::main();
    cameraSwitcher = main ? main->GetComponent<CameraModeSwitcher>() : Ref<CameraModeSwitcher>();
    if (cameraSwitcher) cameraSwitcher->RefreshTruckObject();
    truck = cameraSwitcher ? cameraSwitcher->GetCameraComponent<PlayerTruckController>() : Ref<PlayerTruckController>();
    if (!truck) return;
    drivetrain = truck->GetComponent<Drivetrain>();
    StartRoutines();
}

void PlayerTruckMonitor::StartRoutines() {
    // Stopping first keeps one pair of routines per monitor, however often the bindings run.
    StopRoutines();
    rpmRoutine_ = StartCoroutine(RpmRoutine());
    speedRoutine_ = StartCoroutine(SpeedRoutine());
}

void PlayerTruckMonitor::StopRoutines() {
    if (rpmRoutine_) StopCoroutine(rpmRoutine_);
    if (speedRoutine_) StopCoroutine(speedRoutine_);
    rpmRoutine_ = {};
    speedRoutine_ = {};
}

std::string PlayerTruckMonitor::SpeedText(float speed) { return std::to_string(static_cast<long>(std::nearbyint(speed))); }

Color PlayerTruckMonitor::SpeedColour(float speed) const {
    // The comparison is strict and uses the unrounded speed: with a threshold of 80, a speed of
    // 80.0 keeps the normal colour, while 80.4 reads "80" in red.
    const int threshold = NavigationManager::ScaleByRouteFlag(speedUnitFactor);
    // Without a known threshold nothing is too fast.
    return threshold > 0 && speed > static_cast<float>(threshold) ? Color(1.0f, 0.0f, 0.0f, 1.0f) : normalColour;
}

float PlayerTruckMonitor::DisplaySpeed() const {
    if (!truck) return 0.0f;
    const Ref<VehicleChassis> chassis = truck->GetComponent<VehicleChassis>();
    // The chassis's active input takes precedence over the truck's own; with neither, the speed is
    // 0.
    if (chassis && chassis->activeInput) return chassis->activeInput->displaySpeed;
    return truck->input ? truck->input->displaySpeed : 0.0f;
}

void PlayerTruckMonitor::ShowRpm() {
    if (!rpmFill || !drivetrain || drivetrain->maxRpm == 0.0f) return;
    // The zero check above protects this division. 1200 of 2400 rpm gives 0.5, or 0.25 when
    // halfRangeRpm limits the fill to half the image.
    float fill = drivetrain->rpm / drivetrain->maxRpm;
    if (halfRangeRpm) fill *= 0.5f;
    rpmFill->SetFillAmount(fill);
}

void PlayerTruckMonitor::ShowSpeed() {
    const float speed = DisplaySpeed();
    if (!speedText) return;
    speedText->text = SpeedText(speed);
    speedText->color = SpeedColour(speed);
}

IEnumerator PlayerTruckMonitor::RpmRoutine() {
    RunningMark mark(running_);
    co_yield WaitForEndOfFrame{};
    while (truck) {
        ShowRpm();
        co_yield WaitForSeconds(kRpmInterval);
    }
}

IEnumerator PlayerTruckMonitor::SpeedRoutine() {
    RunningMark mark(running_);
    // The first reading waits for the end of the frame in which the binding ran.
    co_yield WaitForEndOfFrame{};
    while (truck) {
        ShowSpeed();
        co_yield WaitForSeconds(kSpeedInterval);
    }
}

ENGINE_REFLECT_DEFINE(PlayerTruckMonitor, "PlayerTruckMonitor", Base<MonoBehaviour>(),
                      Field("speedText", &PlayerTruckMonitor::speedText), Field("unitText", &PlayerTruckMonitor::unitText),
                      Field("rpmFill", &PlayerTruckMonitor::rpmFill), Field("halfRangeRpm", &PlayerTruckMonitor::halfRangeRpm));

}  // namespace longhaul
