#pragma once
// The weather tests' scene: the hubs, a game manager with a profile (clock offset 0 unless a case
// sets it), effects and zones made in code, the weather manager, a main camera and the weather
// areas that give the zone weights at the camera.
#include <string>
#include <vector>

#include "game/environment/AmbienceZone.h"
#include "game/environment/WeatherManager.h"
#include "platform/math/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSettings.h"
#include "support/GameFixture.h"

namespace longhaul::test {

class WeatherTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        AddHubs();
        AddManagerWithProfile();
        manager->config.clockStartOffset = 0;
        RenderSettings::ResetToDefaults();
        WeatherManager::AddOnWeatherStarted([this](Ref<WeatherEffect> e) { events.push_back("started " + Name(e)); });
        WeatherManager::AddOnWeatherEstablished(
            [this](Ref<WeatherEffect> e) { events.push_back("established " + Name(e)); });
        WeatherManager::AddOnWeatherEnded([this](Ref<WeatherEffect> e) { events.push_back("ended " + Name(e)); });
    }

    static std::string Name(const Ref<WeatherEffect>& e) { return e ? e->name() : "none"; }

    static Ref<WeatherEffect> MakeEffect(const std::string& name, float transition = 5.0f, float length = 30.0f) {
        Ref<WeatherEffect> effect = ScriptableObject::CreateInstance<WeatherEffect>();
        effect->SetName(name);
        effect->transitionDuration = transition;
        effect->iterationMinLength = effect->iterationMaxLength = length;
        return effect;
    }

    // An effect allowed only in the time-of-day window.
    static Ref<WeatherEffect> MakeWindowed(const std::string& name, float from, float to) {
        Ref<WeatherEffect> effect = MakeEffect(name);
        effect->dependsOnTimeOfDay = true;
        effect->startMinute = from;
        effect->endMinute = to;
        return effect;
    }

    static WeatherTransition Row(const Ref<WeatherEffect>& effect, std::vector<AvailableWeather> next) {
        return WeatherTransition{effect, std::move(next)};
    }

    // A zone woken with its rows (so they are normalised).
    static Ref<WeatherZone> MakeZone(std::vector<WeatherTransition> rows, float dayDensity = 0.0f) {
        Ref<GameObject> object = GameObject::Create("WeatherZone");
        object->SetActive(false);
        Ref<WeatherZone> zone = object->AddComponent<WeatherZone>();
        zone->transitions = std::move(rows);
        zone->dayFog.density = zone->nightFog.density = dayDensity;
        object->SetActive(true);
        return zone;
    }

    // The manager over the zones, woken (indices assigned); Start runs with the next frame.
    Ref<WeatherManager> MakeManager(std::vector<Ref<WeatherZone>> zones) {
        Ref<GameObject> object = GameObject::Create("Weather");
        object->SetActive(false);
        weather = object->AddComponent<WeatherManager>();
        weather->zones = std::move(zones);
        object->SetActive(true);
        return weather;
    }

    Ref<Camera> MakeCamera(Vector3 position = Vector3::zero) {
        Ref<GameObject> object = GameObject::Create("MainCamera");
        object->SetTag(std::string(Camera::kMainCameraTag));
        object->transform()->SetPosition(position);
        camera = object->AddComponent<Camera>();
        return camera;
    }

    // Weather areas at the origin, one per zone index, so the camera there weighs them equally.
    void MakeAreas(int count) {
        GameObject::Create("Areas")->AddComponent<AmbienceZoneRegistry>();
        for (int i = 0; i < count; ++i) {
            Ref<GameObject> object = GameObject::Create("Area");
            object->SetActive(false);
            Ref<AmbienceZone> area = object->AddComponent<AmbienceZone>();
            area->index = i;
            area->isAudioZone = false;
            object->SetActive(true);
        }
    }

    // Seeds the global generator so that its next Random::value lies in [low, high).
    static void SeedNextValue(float low, float high) {
        for (int seed = 1; seed < 2000000; ++seed) {
            Random::InitState(seed);
            const float v = Random::value();
            if (low <= v && v < high) {
                Random::InitState(seed);
                return;
            }
        }
        FAIL() << "no seed gives a value in " << low << ".." << high;
    }

    void SetClock(int clock) { profile->GetStats()->clock = clock; }
    // A career clock tick at the clock value.
    void Tick(int clock) {
        SetClock(clock);
        if (Ref<GameEvents> hub = GameEvents::GetInstance()) hub->RaiseOnGameClockTick();
    }

    Ref<WeatherManager> weather;
    Ref<Camera> camera;
    std::vector<std::string> events;
};

}  // namespace longhaul::test
