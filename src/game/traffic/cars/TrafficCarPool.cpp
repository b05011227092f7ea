/*
 * Keeps the idle traffic cars in a queue: Take removes from the front and Release adds at the
 * back, so the car idle longest goes out first. The pool creates no cars, and a caller must cope
 * with an empty result.
 */
#include "game/traffic/cars/TrafficCarPool.h"

#include "game/traffic/cars/TrafficCarController.h"

namespace longhaul::cars {

void TrafficCarPool::Start() {
    for (int i = 0; i < transform()->childCount(); ++i) {
        Ref<Transform> child = transform()->GetChild(i);
        Ref<TrafficCarController> car = child ? child->GetComponent<TrafficCarController>() : nullptr;
        if (!car) continue;
        // Init runs while the car's object has not yet been switched off by the pool.
        car->Init();
        freeCars.push_back(car);
        car->gameObject()->SetActive(false);
    }
}

Ref<TrafficCarController> TrafficCarPool::Take() {
    // Cars destroyed with their scene read as empty: never hand one out.
    while (!freeCars.empty()) {
        Ref<TrafficCarController> car = freeCars.front();
        freeCars.erase(freeCars.begin());
        if (car) return lastTaken = car;
    }
    return nullptr;
}

void TrafficCarPool::Release(const Ref<TrafficCarController>& car) {
    if (car) freeCars.push_back(car);
}

ENGINE_REFLECT_DEFINE(TrafficCarPool, "TrafficCarPool", Base<MonoBehaviour>(),
                      Field("freeCars", &TrafficCarPool::freeCars));

}  // namespace longhaul::cars
