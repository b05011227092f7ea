#pragma once
// The cab's instruments: DashboardGauge moves one needle (or slider) toward a value in -1..1 at
// a limited rate; DashboardGaugeDriver feeds a set of gauges from the truck's and the HUD's
// events and simulates the engine temperature.
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/time/Coroutine.h"

namespace longhaul {

class VehicleInput;

class DashboardGauge : public MonoBehaviour {
public:
    static constexpr float kRate = 0.55f;  // value units per second

    float fullScaleAngle = 0.0f;  // local y angle of value 1, taken at start-up
    float minAngle = 0.0f;        // lower clamp of the angle; 0 for none
    bool inverted = false;
    bool sliderMode = false;  // the value scales the object along x
    float targetValue = 0.0f;
    float shownValue = 0.0f;

    void Start() override;
    void Update() override;

    // NaN shows 0.
    void SetValue(float v);
    void ShowMinimum();
    void ShowMaximum();
    // The needle angle of a displayed value.
    float AngleOf(float value) const;
};

class DashboardGaugeDriver : public MonoBehaviour {
public:
    static constexpr float kLoopInterval = 0.25f;  // s of scaled time

    Ref<DashboardGauge> gearGauge;
    Ref<DashboardGauge> rpmGauge;
    std::vector<Ref<DashboardGauge>> steeringGauges;
    Ref<DashboardGauge> temperatureGauge;
    Ref<DashboardGauge> pressureGauge;
    float temperature = 20.0f;
    Ref<VehicleInput> vehicleInput;
    bool engineRunning = false;
    // Divides the index of the engaged gear (from the drivetrain's gear event) for the gear needle.
    int gearCount = 1;

    void OnEnable() override;
    void OnDisable() override;

    // A gear engaged: the gear needle shows g / gearCount.
    void OnGearChanged(int g);
    void OnEngineRpmChanged(float rpm, float maxRpm);
    void OnSteeringInput(float value, float range);
    void OnEngineStateChanged(int state);
    // One pass of the temperature loop.
    void TemperatureStep();
    IEnumerator TemperatureLoop();

private:
    Coroutine loop_;
};

ENGINE_REFLECT_DECLARE(DashboardGauge);
ENGINE_REFLECT_DECLARE(DashboardGaugeDriver);

}  // namespace longhaul
