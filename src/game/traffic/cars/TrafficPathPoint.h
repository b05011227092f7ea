#pragma once
// A point object of the car traffic's authored paths: a position, a key made from it, and the
// positions of a referenced object's parts. The values after `key` are carried for the world's
// building tools only.
#include <string>

#include "game/Platform.h"
#include "game/world/WorldObjectRoot.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace longhaul::cars {

class TrafficPathPoint : public WorldObject {
public:
    bool flag1 = true;
    bool flag2 = true;
    bool flag3 = true;
    bool flag4 = false;
    bool flag5 = false;
    bool flag6 = false;
    bool flag7 = false;
    bool flag8 = true;
    float range = 8.0f;
    float weight = 1.0f;
    Vector3 position{};
    // Its children are the parts whose world positions become the point positions.
    Ref<Transform> source;
    // Made from `position` on first use and kept.
    mutable std::string key;
    bool included = true;
    int firstIndex = -1;
    int secondIndex = -1;
    std::string label;
    Color color = Color::black;
    bool showPoint = true;
    bool showLabel = true;

    // The rounded x followed directly by the rounded z (halves to even): (12.5, 0, -3.5) gives
    // "12-4". Different points can share a key ((1, 23) and (12, 3) both give "123").
    static std::string MakeKey(const Vector3& point);

    std::string GetKey() const override;
    Vector3 GetPosition() const override { return position; }
    void CollectPointPositions() override;
    void OnPointsChanged() override {}
    void OnLinksChanged() override {}
};

ENGINE_REFLECT_DECLARE(TrafficPathPoint);

}  // namespace longhaul::cars
