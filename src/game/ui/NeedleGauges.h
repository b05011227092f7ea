#pragma once
// The dashboard's needle gauges: a speed and rev needle pair driven by the body speed and a table
// of speed bands, a fuel gauge that sweeps up at engine start and down at engine stop, a plain
// fuel needle, and the switch between the two dashboard panels on a camera-mode change.
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/time/Coroutine.h"
#include "platform/ui/Slider.h"

namespace longhaul {

class Drivetrain;
class PlayerTruckMonitor;

class RevCounterNeedle : public MonoBehaviour {
public:
    static constexpr std::string_view kThrottleAxis = "Throttle";
    static constexpr float kShiftSeconds = 0.5f;

    Ref<Drivetrain> drivetrain;
    Ref<GameObject> speedNeedle;
    Ref<GameObject> revNeedle;
    float maxFactor = 2.4f;
    std::vector<float> speedBands;  // ascending limits in km/h
    float revFactor = 1.0f;
    float factorStep = 0.0f;
    float shiftTimer = 0.0f;
    float speedKmh = 0.0f;
    bool shifting = false;
    int band = 1;

    // Sampled once per frame, before the needles move.
    void SampleSpeed();
    void Update() override;
    // One frame of the rev factor with throttle t (the throttle axis in Update).
    void UpdateRevFactor(float throttle);

private:
    bool warnedBands_ = false;
};

class ProgressIndicator : public MonoBehaviour {
public:
    static constexpr float kEmptyAngle = 75.0f;
    static constexpr float kFullAngle = -75.0f;
    enum State : int { Falling = 0, Following = 1, Rising = 2 };

    Ref<GameObject> hiddenAtStart;
    Ref<Transform> needle;
    int gaugeState = Falling;  // the sweep state (state() is the engine object's own)
    float sweepSpeed = 2.0f;  // tank capacities per second
    float target = 0.0f;
    float capacity = 0.0f;
    float shown = 0.0f;
    bool sliderMode = false;
    Ref<Slider> slider;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // Shows value of max and announces it with UIEvents::OnFuelGaugeChanged; a max of 0 or less
    // shows an empty gauge.
    void Display(float value, float max);
    void OnFuelChanged(float level, float tankCapacity);
    // 1 (started) sweeps up from 0 to the fuel level, 3 (stopped) down to 0; without a player
    // truck nothing happens.
    void OnEngineState(int engineState);
    // Sweeps up again from the shown value while the player truck's engine runs.
    void ReplaySweep();
    IEnumerator Sweep();
};

class FuelGaugeView : public MonoBehaviour {
public:
    Ref<Transform> needle;
    float emptyAngle = 75.0f;
    float fullAngle = -75.0f;

    void OnEnable() override;
    void OnDisable() override;
    void OnFuelChanged(float level, float capacity);
};

class DashboardSwitcher : public MonoBehaviour {
public:
    static constexpr float kHiddenY = -200.0f;

    // Each panel is a truck monitor on the panel's RectTransform.
    Ref<PlayerTruckMonitor> panelA;
    Ref<PlayerTruckMonitor> panelB;
    Ref<ProgressIndicator> gaugeA;
    Ref<ProgressIndicator> gaugeB;

    void OnEnable() override;
    void OnDisable() override;
    // 0 (outside) shows panel A, 1 (cabin) panel B, other modes change nothing.
    void OnCameraMode(int mode);
    // 1 raises panel A and lowers panel B, any other value the reverse.
    void Slide(int which);
};

ENGINE_REFLECT_DECLARE(RevCounterNeedle);
ENGINE_REFLECT_DECLARE(ProgressIndicator);
ENGINE_REFLECT_DECLARE(FuelGaugeView);
ENGINE_REFLECT_DECLARE(DashboardSwitcher);

}  // namespace longhaul
