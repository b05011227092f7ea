/*
 * Drives two lists of lights through one pattern cycle, half a cycle apart, in two endless
 * coroutines. Each pass applies the pattern of every light's phase, advances it and waits. The
 * coroutines hold references to the controller's own lists, which must outlive them.
 */
#include "game/traffic/TrafficLightController.h"

#include "game/traffic/JunctionArea.h"
#include "game/traffic/TrafficLight.h"

namespace longhaul {

void TrafficLightController::Start() {
    area = GetComponent<JunctionArea>();
    if (!area || !area->trafficLights) return;
    StartCoroutine(RunLights(lightsA, 0));
    StartCoroutine(RunLights(lightsB, 4));
}

IEnumerator TrafficLightController::RunLights(std::vector<Ref<TrafficLight>>& lights, int startPhase) {
    for (const auto& light : lights) {
        if (light) light->phase = startPhase;
    }
    while (true) {
        int lastPhase = -1;
        for (const auto& light : lights) {
            if (!light) continue;
            light->ApplyControllerPattern(light->phase);
            light->phase = light->phase == 5 ? 0 : light->phase + 1;
            lastPhase = light->phase;
        }
        // The phase is already advanced here, so case 3 times pattern 2. List A shows go from 2 s
        // to 12 s; list B waits 16 s on stop first and shows go from 18 s to 28 s.
        switch (lastPhase) {
            case 0: co_yield waitLong_; break;
            case 1:
            case 2: co_yield waitShort_; break;
            case 3: co_yield waitGo_; break;
            case 4: co_yield waitCaution_; break;
            case 5: break;
            default: co_yield nullptr; break;  // no light to time: wait a frame
        }
    }
}

ENGINE_REFLECT_DEFINE(TrafficLightController, "TrafficLightController", Base<MonoBehaviour>(),
                      Field("lightsA", &TrafficLightController::lightsA),
                      Field("lightsB", &TrafficLightController::lightsB));

}  // namespace longhaul
