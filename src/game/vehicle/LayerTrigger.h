#pragma once
// The collision reporter on each of the player's bodies (kind 0 the truck, 1 the trailer):
// raises TruckEvents::OnTruckCollision with its kind and the collision, at most once a second.
// While the job's trailer is coupled, a truck or trailer contact with a body on the watched layer
// (the truck and trailer touching each other) is only logged, so the joined pair never damages
// itself.
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/time/Coroutine.h"

namespace longhaul {

class LayerTrigger : public MonoBehaviour {
public:
    static constexpr std::string_view kWatchedLayer = "Vehicle";
    static constexpr float kRearmSeconds = 1.0f;

    bool armed = true;
    int kind = 0;
    int playerLayer = -1;  // looked up at start

    void Start() override;
    void OnCollisionEnter(const Collision& collision) override;

private:
    IEnumerator Rearm();
};

ENGINE_REFLECT_DECLARE(LayerTrigger);

}  // namespace longhaul
