#pragma once
// The brake and indicator lights of a traffic vehicle (or its trailer): one colour property of the
// light materials carries the state. Green is the indicator (+2 one side, -2 the other, 0 off),
// blue the brake and tail light (3 braking, else 0 while the lights are on and 1 by day), red is
// left alone and alpha written as 0.
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/audio/AudioSource.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Renderer.h"

namespace longhaul {

class TrafficVehicle;

class TrafficVehicleLights : public MonoBehaviour {
public:
    static constexpr std::string_view kLightColorProperty = "_LightColor";

    std::vector<Ref<Renderer>> lightRenderers;
    Ref<TrafficVehicle> vehicle;
    Coroutine blinkRoutine;
    float blinkInterval = 0.2f;

    void Start() override;
    void OnDisable() override;
    // Binds the four light events of the vehicle (the one on this object when null).
    void Subscribe(const Ref<TrafficVehicle>& source);
    void OnBrakeLights(bool on);
    void OnIndicatorNegative(bool on);
    void OnIndicatorPositive(bool on);
    void OnUnusedEvent(bool) {}
    void StartBlinking(bool side);
    void StopBlinking();
    IEnumerator Blink(bool side);

    // The light colour of a renderer's own material (zero without one).
    static Color GetLight(Renderer& renderer);

private:
    // Sets one channel (1 green, 2 blue) on every renderer; alpha becomes 0.
    void SetChannel(int channel, float value);
};

// The engine sound of a traffic vehicle near the player: the settings volume, and a pitch from
// 0.8 standing to 1.1 at the target speed.
class TrafficEngineSound : public MonoBehaviour {
public:
    Ref<AudioSource> engineAudio;
    Ref<TrafficVehicle> vehicle;

    void Start() override;
    void Update() override;
};

ENGINE_REFLECT_DECLARE(TrafficVehicleLights);
ENGINE_REFLECT_DECLARE(TrafficEngineSound);

}  // namespace longhaul
