/*
 * Reports a truck collision as an event and then stays quiet for kRearmSeconds, so one bump does
 * not raise a burst. Contact between the truck and its coupled trailer is dropped first.
 */
#include "game/vehicle/LayerTrigger.h"

#include <memory>

#include "game/career/CareerContext.h"
#include "game/career/DeliveryJob.h"
#include "game/career/PlayerProfile.h"
#include "game/events/TruckEvents.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collision.h"

namespace longhaul {

void LayerTrigger::Start() { playerLayer = LayerMask::NameToLayer(kWatchedLayer); }

void LayerTrigger::OnCollisionEnter(const Collision& collision) {
    if (kind == 0 || kind == 1) {
        const bool partner = collision.gameObject && playerLayer >= 0 && collision.gameObject->layer() == playerLayer;
        if (partner) {
            auto profile = CareerContext::Get() ? RequireCurrentProfile("LayerTrigger.OnCollisionEnter") : nullptr;
            if (profile && profile->currentJob && profile->currentJob->trailerCoupled()) {
                Debug::Log("Contact between the truck and its coupled trailer ignored");
                // Leaves armed untouched, so another impact right after is still reported.
                return;
            }
        }
    }
    if (!armed) return;
    // Cleared before the event goes out, so contacts that arrive until Rearm finishes are dropped.
    armed = false;
    StartCoroutine(Rearm());
    // The collision is copied so that listeners may keep it after this callback returns.
    TruckEvents::GetInstance()->RaiseOnTruckCollision(kind, std::make_shared<const Collision>(collision));
}

IEnumerator LayerTrigger::Rearm() {
    co_yield WaitForSeconds(kRearmSeconds);
    armed = true;
}

ENGINE_REFLECT_DEFINE(LayerTrigger, "LayerTrigger", Base<MonoBehaviour>(), Field("armed", &LayerTrigger::armed),
                      Field("kind", &LayerTrigger::kind), Field("playerLayer", &LayerTrigger::playerLayer));

}  // namespace longhaul
