/*
 * Looks for a job point below a component by walking the hits of one downward ray, logging what it
 * passes until a collider carries a JobPointMarker.
 */
#include "game/world/RaycastProbe.h"

#include "game/world/JobPointMarker.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace longhaul {

bool RaycastProbe::Probe(const Component& component) {
    // The ray starts 10 m up and runs 30 m, so it ends 20 m below the component.
    const Vector3 origin = component.transform()->position() + Vector3::up * kRayHeight;
    for (const RaycastHit& hit : Physics::RaycastAll(origin, Vector3::down, kRayLength)) {
        if (!hit.collider) continue;
        const std::string& name = hit.collider->gameObject()->name();
        if (hit.collider->GetComponent<JobPointMarker>()) {
            Debug::Log("Probe found a job point: " + name);
            return true;
        }
        Debug::Log("Probe passed: " + name);
    }
    return false;
}

ENGINE_REFLECT_DEFINE(RaycastProbe, "RaycastProbe", Base<MonoBehaviour>());

}  // namespace longhaul
