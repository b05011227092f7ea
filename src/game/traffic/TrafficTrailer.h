#pragma once
// The trailer a traffic truck tows. While the towing vehicle's driver is in physics mode the
// trailer hangs on its joint, connected to the vehicle's body; while the driver is kinematic the
// trailer is carried behind the hitch each frame (its body kinematic), so far traffic costs no
// joint physics.
#include <vector>

#include "game/Platform.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Renderer.h"

namespace longhaul {

class TrafficVehicle;
class TrafficVehicleLights;

class TrafficTrailer : public MonoBehaviour {
public:
    Ref<TrafficVehicle> vehicle;
    bool active = false;
    // Where the trailer couples; its local height lowers the aiming point.
    Ref<Transform> couplingPoint;
    // Where the trailer is put before it is turned toward the hitch.
    Ref<Transform> placementReference;
    // The body coupled to, and the distance to the towing vehicle when it was aligned.
    Ref<Rigidbody> towingBody;
    float towingDistance = 0.0f;
    Ref<Rigidbody> body;
    // Metres: the extra gap behind its vehicle.
    float length = 10.0f;
    Ref<TrafficVehicleLights> lights;
    Ref<Joint> joint;
    std::vector<Ref<WheelCollider>> wheels;
    // The driver mode the trailer last followed (true: kinematic).
    bool followedKinematic = false;
    std::vector<Ref<Renderer>> renderers;

    // Puts the trailer behind its vehicle's hitch and records the body to couple to.
    void AlignToVehicle();
    // Carried behind the hitch while the vehicle's driver is kinematic; on the joint otherwise.
    void LateUpdate() override;
};

ENGINE_REFLECT_DECLARE(TrafficTrailer);

}  // namespace longhaul
