#pragma once
// The traffic lights of one junction of the sensor-driven cars: a cycle of phases, each a set of
// signal heads that are green together, and the check whether the player's truck crossed the
// junction box against a red light. Main thread only; the car manager ticks it every frame.
#include <vector>

#include "game/Platform.h"
#include "platform/math/Vector2.h"
#include "platform/reflect/Reflect.h"

namespace longhaul::cars {

class TrafficCarSignalHead;

struct TrafficLightPhase {
    std::vector<Ref<TrafficCarSignalHead>> heads;
    float duration = 0.0f;  // seconds
};

class TrafficLightGroup : public MonoBehaviour {
public:
    // The cycle runs, and the lights show, only while the truck is nearer (horizontally, in the
    // group's frame).
    static constexpr float kActiveDistance = 1000.0f;
    // Leaving at more than this angle to the facing head's axis is going straight across.
    static constexpr float kStraightAcrossAngle = 165.0f;
    // The offence kind of a red light run.
    static constexpr int kRedLightOffence = 2;

    bool signalsEnabled = false;
    std::vector<TrafficLightPhase> phases;
    Vector2 junctionSize{};  // width (local x), length (local z)

    // State.
    int phaseIndex = 0;
    float phaseTimer = 0.0f;
    Ref<GameObject> lightsRoot;
    bool truckInside = false;
    bool enteredOnRed = false;
    Vector3 facingForward{};

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Toggles the heads of the current phase, moves on (wrapping) and toggles the new phase's.
    void NextPhase();
    // The manager's per-frame call, with the frame's delta time.
    void Tick();
    void Tick(float dt);

private:
    // The truck's position in this group's frame.
    Vector3 TruckLocalPosition() const;
    void CheckBox(const Vector3& local);
    const TrafficCarSignalHead* FacingHead(const Vector3& truckForward) const;

    bool started_ = false;
};

ENGINE_REFLECT_DECLARE(TrafficLightPhase);
ENGINE_REFLECT_DECLARE(TrafficLightGroup);

}  // namespace longhaul::cars
