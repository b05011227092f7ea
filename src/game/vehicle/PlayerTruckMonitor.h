#pragma once
// The HUD readout of the player truck: the speed as a whole number in the player's unit, red
// above the route's speed threshold, its unit label, and an image filled by the engine rpm. Two
// routines refresh them: the rpm every 0.5 s, the speed every 1 s. A new binding replaces the
// routines of the previous one, and each pass checks that the truck still exists.
#include "game/Platform.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"
#include "platform/time/Coroutine.h"

namespace engine {
class Image;
class Rigidbody;
class Text;
}  // namespace engine

namespace longhaul {

class CameraModeSwitcher;
class Drivetrain;
class PlayerTruckController;

class PlayerTruckMonitor : public MonoBehaviour {
public:
    static constexpr float kRpmInterval = 0.5f;
    static constexpr float kSpeedInterval = 1.0f;
    static constexpr float kKmhFactor = 3.6f;
    static constexpr float kMphFactor = 2.237f;
    static constexpr std::string_view kKilometreLabel = "km";  // the settings' distance unit
    static constexpr std::string_view kKmhLabel = "km/h";
    static constexpr std::string_view kMphLabel = "mph";

    float speedUnitFactor = kKmhFactor;
    Ref<Text> speedText;
    Ref<Text> unitText;
    Ref<Image> rpmFill;
    bool halfRangeRpm = false;
    Ref<PlayerTruckController> truck;
    Ref<Rigidbody> body;
    Ref<Drivetrain> drivetrain;
    Ref<CameraModeSwitcher> cameraSwitcher;
    Color normalColour{0.0f, 0.0f, 0.0f, 1.0f};

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void BindToPlayerTruck();
    void BindToCameraTarget();
    void RefreshUnits();
    // The speed text of a display speed: the nearest whole number, halves to even.
    static std::string SpeedText(float speed);
    // The text colour at that display speed: red above a known threshold.
    Color SpeedColour(float speed) const;

    IEnumerator RpmRoutine();
    IEnumerator SpeedRoutine();
    // Routines started by the bindings that are still running.
    int runningRoutines() const { return running_; }

private:
    void StartRoutines();
    void StopRoutines();
    float DisplaySpeed() const;
    void ShowRpm();
    void ShowSpeed();

    Coroutine rpmRoutine_;
    Coroutine speedRoutine_;
    int running_ = 0;
};

ENGINE_REFLECT_DECLARE(PlayerTruckMonitor);

}  // namespace longhaul
