#pragma once
// Runs the timing of two opposed lists of traffic lights on a junction object, only when the
// junction's area has traffic lights switched on.
#include <vector>

#include "game/Platform.h"
#include "game/traffic/LaneNetwork.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class TrafficLightController : public MonoBehaviour {
public:
    std::vector<Ref<TrafficLight>> lightsA;
    std::vector<Ref<TrafficLight>> lightsB;
    Ref<JunctionArea> area;

    // Starts list A at phase 0 and list B at phase 4 when the area has traffic lights on.
    void Start() override;
    // The controller cycle of one list, endless: stop 1 s, stop and caution 1 s, go 10 s,
    // caution 3 s, stop 16 s.
    IEnumerator RunLights(std::vector<Ref<TrafficLight>>& lights, int startPhase);

private:
    WaitForSeconds waitLong_{16.0f};
    WaitForSeconds waitGo_{10.0f};
    WaitForSeconds waitCaution_{3.0f};
    WaitForSeconds waitShort_{1.0f};
};

ENGINE_REFLECT_DECLARE(TrafficLightController);

}  // namespace longhaul
