/*
 * Keeps a trailer behind its towing vehicle. AlignToVehicle places it once and records the body
 * and distance that LateUpdate needs later. From then on LateUpdate watches the driver's mode,
 * hands the trailer over between joint and carrying when it changes, and moves the transform
 * itself only while it is carried.
 */
#include "game/traffic/TrafficTrailer.h"

#include "game/traffic/TrafficCarDriver.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/traffic/TrafficVehicleLights.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/render/RenderTypes.h"

namespace longhaul {

void TrafficTrailer::AlignToVehicle() {
    active = true;
    if (!vehicle || !vehicle->hitchPoint) return;
    const Vector3 hitch = vehicle->hitchPoint->position();
    const float couplingHeight = couplingPoint ? couplingPoint->localPosition().y : 0.0f;
    // The origin is aimed below the hitch by the coupling's height: with the hitch at 1.5 m and
    // the coupling at 1.2 m it heads for 0.3 m, so the coupling ends level with the hitch.
    const Vector3 aim = hitch - Vector3(0.0f, couplingHeight, 0.0f);
    const Vector3 from = placementReference ? placementReference->position() : transform()->position();
    transform()->SetPosition(from);
    if (aim != from) transform()->SetRotation(Quaternion::LookRotation((aim - from).normalized()));
    if (couplingPoint) {
        const float gap = Vector3::Distance(couplingPoint->position(), hitch);
        transform()->SetPosition(transform()->position() + transform()->forward() * gap);
    }
    towingBody = vehicle->driver ? vehicle->driver->body : Ref<Rigidbody>();
    towingDistance = Vector3::Distance(transform()->position(), vehicle->transform()->position());
    if (!body) body = GetComponent<Rigidbody>();
}

void TrafficTrailer::LateUpdate() {
    if (!active || !vehicle || !vehicle->driver) return;
    const bool kinematic = vehicle->driver->kinematicMode;
    // The flag starts as false, so a driver that is kinematic from the start causes a switch on
    // the first frame.
    if (kinematic != followedKinematic) {
        followedKinematic = kinematic;
        if (body) {
            body->SetIsKinematic(kinematic);
            body->SetUseGravity(!kinematic);
        }
        // Connecting again uses the body recorded by AlignToVehicle, so alignment has to come
        // before the first physics phase.
        if (joint) joint->SetConnectedBody(kinematic ? Ref<Rigidbody>() : towingBody);
    }
    if (!kinematic || !vehicle->hitchPoint) return;
    // Carried: the coupling point sits on the hitch, the trailer trails along its own axis.
    const Vector3 hitch = vehicle->hitchPoint->position();
    const Vector3 trailing = hitch - transform()->position();
    // Turning comes before moving because the rotation shifts the coupling point. Dropping y keeps
    // the trailer level, and under 1 mm there is no usable direction.
    if (trailing.sqrMagnitude() > 1e-6f) transform()->SetRotation(Quaternion::LookRotation(Vector3(trailing.x, 0.0f, trailing.z)));
    if (couplingPoint) {
        transform()->SetPosition(transform()->position() + (hitch - couplingPoint->position()));
    } else {
        transform()->SetPosition(hitch - transform()->forward() * towingDistance);
    }
}

ENGINE_REFLECT_DEFINE(TrafficTrailer, "TrafficTrailer", Base<MonoBehaviour>(),
                      Field("couplingPoint", &TrafficTrailer::couplingPoint),
                      Field("placementReference", &TrafficTrailer::placementReference),
                      Field("body", &TrafficTrailer::body), Field("length", &TrafficTrailer::length),
                      Field("lights", &TrafficTrailer::lights), Field("joint", &TrafficTrailer::joint),
                      Field("wheels", &TrafficTrailer::wheels), Field("renderers", &TrafficTrailer::renderers));

}  // namespace longhaul
