#pragma once
// Small types of the world-building tools: their settings asset, a box gizmo, a named marker,
// the object-to-tile assignment record, a two-range percent filter, the tools' title, an option
// record and two marker components.
#include <string>
#include <vector>

#include "game/Platform.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/math/AnimationCurve.h"
#include "platform/math/Color.h"
#include "platform/math/Vector2.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class TriggerTile;

// World-building tool settings; nothing at play time reads them.
class WorldBuildSettings : public ScriptableObject {
public:
    bool alignToGround = true;
    bool keepUpright = true;
    bool randomYaw = true;
    float spacing = 8.0f;
    float jitter = 1.0f;
    AnimationCurve densityByDistance = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 50.0f);
    float groundProbeHeight = 5.0f;
    float groundProbeDepth = 2.0f;
};

ENGINE_REFLECT_DECLARE(WorldBuildSettings);

// Draws a wire box at its position, sized by its local scale.
class BoxGizmo : public MonoBehaviour {
public:
    Color color = Color::white;
    void DrawGizmos() const;
};

ENGINE_REFLECT_DECLARE(BoxGizmo);

class NamedMarker : public MonoBehaviour {
public:
    std::string label;
};

ENGINE_REFLECT_DECLARE(NamedMarker);

// An object and the tile it is assigned to.
struct ObjectTileEntry {
    Ref<GameObject> object;
    Ref<TriggerTile> tile;

    // One entry per object, none assigned.
    static std::vector<ObjectTileEntry> ForObjects(const std::vector<Ref<GameObject>>& objects);
    // The smallest distance from the object to the points; the largest float without points or
    // without the object.
    float DistanceTo(const std::vector<Vector3>& points) const;
    // The objects of the entries assigned to the tile.
    static std::vector<Ref<GameObject>> ObjectsOf(const std::vector<ObjectTileEntry>& entries, const TriggerTile* tile);
};

// Two ranges in percent. A value (a fraction, 0 to 1) is outside a range when
// (x < min / 100 or x > max / 100) equals the range's invert flag.
struct PercentRangeFilter {
    Vector2 firstRange{0.0f, 100.0f};
    Vector2 secondRange{0.0f, 100.0f};
    bool invertFirst = false;
    bool invertSecond = false;
    Color firstColor = Color::green;
    Color secondColor = Color::red;

    static bool IsOutside(float x, const Vector2& range, bool invert);
    bool IsOutsideFirst(float x) const { return IsOutside(x, firstRange, invertFirst); }
    bool IsOutsideSecond(float x) const { return IsOutside(x, secondRange, invertSecond); }
};

ENGINE_REFLECT_DECLARE_CLASS(PercentRangeFilter);

// The title the world-building tools show, set once when the type starts.
struct WorldBuildTitle {
    static const std::string text;
};

// One switch of a world-building step.
struct WorldBuildOption {
    bool enabled = true;
};

ENGINE_REFLECT_DECLARE_CLASS(WorldBuildOption);

// Marks an object the world-building tools leave where it is.
class FixedPlacementMarker : public MonoBehaviour {};

ENGINE_REFLECT_DECLARE(FixedPlacementMarker);

// Marks an object the world-building tools skip.
class SkipPlacementMarker : public MonoBehaviour {};

ENGINE_REFLECT_DECLARE(SkipPlacementMarker);

}  // namespace longhaul
