#pragma once
// One signal of a car light group: green, amber and red lamp sets and the lanes it stops.
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul::cars {

class TrafficCarLane;

class TrafficCarSignalHead : public MonoBehaviour {
public:
    static constexpr float kAmberSeconds = 3.0f;

    std::vector<Ref<GameObject>> greenLamps;
    std::vector<Ref<GameObject>> amberLamps;
    std::vector<Ref<GameObject>> redLamps;
    std::vector<Ref<TrafficCarLane>> controlledLanes;
    bool isGreen = true;
    int stateIndex = 0;  // 0 green set, 1 red set

    // Switches at once.
    void SetGreen(bool green);
    // A timed change to the other state through 3 s of amber.
    void StartChange();
    // The green lamps for 0, the red ones for 1, null otherwise.
    std::vector<Ref<GameObject>>* GetLamps(int state);

private:
    IEnumerator Change(int from, int to);
    void SetLanesRed(bool red);
    static void Show(std::vector<Ref<GameObject>>* lamps, bool shown);

    WaitForSeconds amberWait_{kAmberSeconds};
};

ENGINE_REFLECT_DECLARE(TrafficCarSignalHead);

}  // namespace longhaul::cars
