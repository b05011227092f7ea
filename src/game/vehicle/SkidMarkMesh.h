#pragma once
// Tyre traces on the ground. SkidMarkMesh is one scene object owning a dynamic mesh in world
// coordinates: wheels add sections, the newest `capacity` stay in a ring and the mesh is rebuilt
// once per frame after an add. WheelEffects sits on a wheel that rolls on a WheelCollider and lays
// small skid quads while it slides, switches its smoke on above walking speed and reports impacts.
#include <deque>
#include <vector>

#include "game/Platform.h"
#include "platform/math/Vector4.h"
#include "platform/physics/WheelCollider.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Material;
}

namespace longhaul {

struct SkidMarkSection {
    Vector3 position;
    Vector3 normal;
    Vector4 tangent;
    Vector3 leftEdge;
    Vector3 rightEdge;
    float intensity = 0.0f;
    int previousIndex = 0;
};

class SkidMarkMesh : public MonoBehaviour {
public:
    int capacity = 1024;
    float stripWidth = 0.275f;
    float surfaceLift = 0.02f;
    int addedCount = 0;
    std::vector<SkidMarkSection> sections;
    bool meshDirty = false;

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override { RebuildMesh(); }

    // Adds a section continuing previousIndex (-1 starts a trace); returns the index to pass with
    // the next section of the trace, or -1 when nothing was added (intensity 0 or below).
    int AddSection(const Vector3& position, const Vector3& normal, float intensity, int previousIndex);
    // The same with the wheel's argument order.
    int AddMark(const Vector3& position, const Vector3& normal, float intensity, int lastIndex) {
        return AddSection(position, normal, intensity, lastIndex);
    }
    void EnsureSections();
    void RebuildMesh();
    // Re-creates the ring and registers the mesh in the player truck's chassis.
    void OnPlayerTruckSpawned();
};

class WheelEffects : public MonoBehaviour {
public:
    static constexpr float kMovingSpeed = 5.0f;  // m/s
    static constexpr float kQuadLift = 0.01f;    // m
    // Quads live this long (s), and at most this many live at once: the oldest goes first.
    static constexpr float kQuadLifetime = 20.0f;
    static constexpr int kMaxQuads = 256;

    float impactLoadLow = 4000.0f;
    float impactLoadHigh = 18000.0f;
    float impactVolumeLow = 0.2f;
    float impactVolumeHigh = 0.6f;
    Ref<Behaviour> owner;
    float lowRpmLimit = 150.0f;
    bool marksOnThrottleAtLowRpm = false;
    float slipLimit = 5.5f;
    float halfWidth = 0.2f;
    Ref<Material> markMaterial;
    Ref<GameObject> particleObject;

    float sidewaysSlip = 0.0f;
    bool continuing = false;
    Vector3 lastEdges[2];
    WheelHit groundHit;
    float lastLoad = 0.0f;
    float loadDrop = 0.0f;
    bool moving = false;
    bool skidding = false;
    bool impactTriggered = false;
    float impactStrength = 0.0f;
    float impactVolume = 0.0f;
    // What the vehicle sound loops read: whether the tyre touches ground, and the rolling-surface
    // level (0..1, the wheel's ground speed over kSurfaceFullSpeed) and loudness (level x
    // surfaceVolumeScale) while it does.
    static constexpr float kSurfaceFullSpeed = 30.0f;  // m/s
    float surfaceVolumeScale = 0.5f;
    bool surfaceContact = false;
    float surfaceLevel = 0.0f;
    float surfaceVolume = 0.0f;

    void FixedUpdate() override { Step(); }
    void Update() override { ExpireQuads(); }
    void OnDestroy() override;

    void Step();
    void LayQuad();
    void UpdateImpact(float drop);
    // Destroys the quads older than their lifetime.
    void ExpireQuads();
    int LiveQuads() const { return static_cast<int>(quads_.size()); }

private:
    struct Quad {
        Ref<GameObject> object;
        double bornAt = 0.0;
    };
    std::deque<Quad> quads_;
};

ENGINE_REFLECT_DECLARE(SkidMarkMesh);
ENGINE_REFLECT_DECLARE(WheelEffects);

}  // namespace longhaul
