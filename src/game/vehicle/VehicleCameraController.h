#pragma once
// A camera kept on a vehicle by one of four modes: fixed, follow, orbit and look-at. The camera
// aims at the target's centre of mass when asked to; on touch screens a two-finger pinch changes
// the orbit distance in proportion to the screen density. Per-vehicle values come from a
// VehicleCameraSettings component on the target.
#include <memory>
#include <string>
#include <vector>

#include "game/Platform.h"
#include "game/core/TouchGestures.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Camera;
class Rigidbody;
}  // namespace engine

namespace longhaul {

// The per-vehicle camera values on a vehicle.
class VehicleCameraSettings : public MonoBehaviour {
public:
    Ref<Transform> anchor;  // replaces the target when set
    Ref<Transform> fixedAnchor;
    float distance = 10.0f;
    float followDamping = 3.0f;
    float minDistance = 5.0f;
    float minPitch = -20.0f;
};

class VehicleCameraMode {
public:
    virtual ~VehicleCameraMode() = default;
    virtual void SetSettings(const VehicleCameraSettings& /*settings*/) {}
    virtual void Initialize(const Ref<Transform>& /*camera*/) {}
    virtual void OnEnter(const Ref<Transform>& /*camera*/, const Ref<Transform>& /*target*/, Vector3 /*offset*/) {}
    virtual void Update(const Ref<Transform>& /*camera*/, const Ref<Transform>& /*target*/, Vector3 /*offset*/) {}
    virtual void OnExit(const Ref<Transform>& /*camera*/, const Ref<Transform>& /*target*/, Vector3 /*offset*/) {}
    // 0 for an empty name, else the input axis.
    static float ReadAxis(const std::string& axisName);
};

class CameraFixedMode : public VehicleCameraMode {
public:
    Ref<Transform> anchor;

    void SetSettings(const VehicleCameraSettings& settings) override { anchor = settings.fixedAnchor; }
    void Update(const Ref<Transform>& camera, const Ref<Transform>& target, Vector3 offset) override;
};

class CameraFollowMode : public VehicleCameraMode {
public:
    static constexpr float kMinHeadingSpeed = 1.0f;  // m/s

    float distance = 10.0f;
    float height = 5.0f;
    float lookHeightFactor = 0.5f;
    float heightDamping = 2.0f;
    float rotationDamping = 3.0f;
    bool followVelocity = true;
    float velocityDamping = 5.0f;
    Vector3 lastPoint;
    Vector3 heading;
    float headingAngle = 0.0f;

    void SetSettings(const VehicleCameraSettings& settings) override;
    void OnEnter(const Ref<Transform>& camera, const Ref<Transform>& target, Vector3 offset) override;
    void Update(const Ref<Transform>& camera, const Ref<Transform>& target, Vector3 offset) override;
};

class CameraOrbitMode : public VehicleCameraMode {
public:
    float distance = 10.0f;
    float minPitch = -20.0f;
    float maxPitch = 80.0f;
    float rotationDamping = 4.0f;
    float minDistance = 5.0f;
    float maxDistance = 50.0f;
    float pinchSpeed = 10.0f;
    float distanceDamping = 4.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float currentDistance = 10.0f;

    void SetSettings(const VehicleCameraSettings& settings) override;
    void OnEnter(const Ref<Transform>& camera, const Ref<Transform>& target, Vector3 offset) override;
    void Update(const Ref<Transform>& camera, const Ref<Transform>& target, Vector3 offset) override;
};

class CameraLookAtMode : public VehicleCameraMode {
public:
    float rotationDamping = 6.0f;
    float minFov = 10.0f;
    float maxFov = 60.0f;
    float zoomSpeed = 20.0f;
    float fovDamping = 4.0f;
    std::string zoomAxis;
    bool freeMove = false;
    float moveSpeed = 2.0f;
    float positionDamping = 5.0f;
    std::string forwardAxis;
    std::string sideAxis;
    std::string upAxis;
    Ref<Camera> camera;
    Vector3 anchorPoint;
    float targetFov = 60.0f;
    float originalFov = 60.0f;

    void Initialize(const Ref<Transform>& cameraTransform) override;
    void OnEnter(const Ref<Transform>& camera, const Ref<Transform>& target, Vector3 offset) override;
    void Update(const Ref<Transform>& camera, const Ref<Transform>& target, Vector3 offset) override;
    void OnExit(const Ref<Transform>& camera, const Ref<Transform>& target, Vector3 offset) override;
    // The zoom axis value; tests and the tuning tools may set it in place of the input axis.
    float ZoomInput() const;
    float zoomOverride = 0.0f;
    bool useZoomOverride = false;
};

class VehicleCameraController : public MonoBehaviour {
public:
    static constexpr float kReferenceDpi = kReferencePinchDpi;

    int modeIndex = 1;  // 1 = follow
    Ref<Transform> target;
    bool followCentreOfMass = true;
    std::shared_ptr<CameraFixedMode> fixedMode = std::make_shared<CameraFixedMode>();
    std::shared_ptr<CameraFollowMode> followMode = std::make_shared<CameraFollowMode>();
    std::shared_ptr<CameraOrbitMode> orbitMode = std::make_shared<CameraOrbitMode>();
    std::shared_ptr<CameraLookAtMode> lookAtMode = std::make_shared<CameraLookAtMode>();
    bool touchZoom = false;
    Ref<Transform> cameraTransform;
    int previousModeIndex = 1;
    std::vector<std::shared_ptr<VehicleCameraMode>> modes;
    Ref<Transform> lastTarget;
    Ref<Rigidbody> targetBody;
    Vector3 centreOfMass;
    Vector3 aimOffset;

    void Start() override;
    void LateUpdate() override;
    void OnDisable() override { ExitMode(); }

    void LateStep();
    void UpdateCamera();
    void ExitMode();
    void NextMode();
    void SetupTarget();
    // The orbit distance the pinch of this frame adds; 0 without exactly two touches or on a
    // screen that reports no density.
    float PinchDistance() const;

private:
    VehicleCameraMode* Current() const;
};

ENGINE_REFLECT_DECLARE(VehicleCameraSettings);
ENGINE_REFLECT_DECLARE(VehicleCameraController);

}  // namespace longhaul
