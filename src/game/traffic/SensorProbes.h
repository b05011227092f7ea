#pragma once
// Two diagnostic physics probes a scene may use: five downward rays over the footprint of a
// box-shaped object, and a component that records what touches its position.
#include <array>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// Casts rays straight down from the centre and the four corners of a box-shaped object and keeps
// the nearest solid hit under each.
class VehicleSensorRays {
public:
    static constexpr std::string_view kLayerName = "Road";
    static constexpr int kRayCount = 5;

    int layerMask = 0;
    std::array<Vector3, kRayCount> rayOrigins{};  // 0 = centre, 1 to 4 = corners
    std::array<Vector3, kRayCount> rayHits{};     // origin + drop where nothing solid was hit

    // Rebuilds the mask and both arrays from the transform's pose and scale, and casts the rays.
    void Build(const Transform& transform, float heightOffset, float rayLength, float widthScale, float lengthScale,
               float dropScale);

    // A cube of half size at every origin, then one at every hit point.
    void DrawGizmos() const;
    // 1 -> 2 -> 3 -> 4 -> 1 through the hit points.
    void DrawOutline() const;
    // 1 -> 3 and 2 -> 4.
    void DrawDiagonals() const;
    // 1 -> 2 -> 3 -> 4.
    void DrawOpenOutline() const;
    // 1 -> 2, 3 -> 4 and 4 -> 1.
    void DrawSides() const;

private:
    void Line(int from, int to) const;
};

// On its update: the colliders touching a tiny sphere at its position, and whether a tiny box
// there overlaps anything.
class FreeSpaceProbe : public MonoBehaviour {
public:
    static constexpr float kSphereRadius = 0.01f;
    static constexpr float kBoxHalfExtent = 0.01f;

    std::vector<Ref<Collider>> touching;
    bool blocked = false;

    void Update() override;
};

ENGINE_REFLECT_DECLARE(FreeSpaceProbe);

}  // namespace longhaul
