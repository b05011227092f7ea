/*
 * Implements the small helpers of the world-building tools and registers their fields for
 * reflection. Assignment records start with no tile, can be measured against a set of points, and
 * are later filtered by the tile they were given. The percent test is a static function that both
 * ranges of a filter share. The remaining types are plain data or bare markers.
 */
#include "game/world/WorldBuildTypes.h"

#include <algorithm>
#include <limits>

#include "game/core/Gizmos.h"
#include "game/world/TriggerTile.h"

namespace longhaul {

void BoxGizmo::DrawGizmos() const {
    // The colour is state shared by all gizmo drawing, so it is set right before the cube and
    // stays set afterwards.
    Gizmos::color = color;
    Gizmos::DrawCube(transform()->position(), transform()->localScale());
}

std::vector<ObjectTileEntry> ObjectTileEntry::ForObjects(const std::vector<Ref<GameObject>>& objects) {
    std::vector<ObjectTileEntry> entries;
    entries.reserve(objects.size());
    for (const Ref<GameObject>& object : objects) entries.push_back({object, nullptr});
    return entries;
}

float ObjectTileEntry::DistanceTo(const std::vector<Vector3>& points) const {
    // Starting from the largest float lets the first real distance replace it, and makes an entry
    // without an object lose any search for the nearest.
    float best = std::numeric_limits<float>::max();
    if (!object) return best;
    const Vector3 position = object->transform()->position();
    for (const Vector3& point : points) best = std::min(best, Vector3::Distance(position, point));
    return best;
}

std::vector<Ref<GameObject>> ObjectTileEntry::ObjectsOf(const std::vector<ObjectTileEntry>& entries,
                                                       const TriggerTile* tile) {
    std::vector<Ref<GameObject>> objects;
    for (const ObjectTileEntry& entry : entries) {
        // Compares by identity. A null tile selects the entries that have not been assigned yet.
        if (entry.tile.get() == tile) objects.push_back(entry.object);
    }
    return objects;
}

bool PercentRangeFilter::IsOutside(float x, const Vector2& range, bool invert) {
    // The bounds are in percent and x is a fraction: a range of 20 to 80 is compared as 0.2 to
    // 0.8, and a value exactly on a bound meets neither comparison.
    return (x < range.x / 100.0f || x > range.y / 100.0f) == invert;
}

ENGINE_REFLECT_DEFINE(WorldBuildSettings, "WorldBuildSettings", Base<ScriptableObject>(),
                      Field("alignToGround", &WorldBuildSettings::alignToGround),
                      Field("keepUpright", &WorldBuildSettings::keepUpright), Field("randomYaw", &WorldBuildSettings::randomYaw),
                      Field("spacing", &WorldBuildSettings::spacing), Field("jitter", &WorldBuildSettings::jitter),
                      Field("densityByDistance", &WorldBuildSettings::densityByDistance),
                      Field("groundProbeHeight", &WorldBuildSettings::groundProbeHeight),
                      Field("groundProbeDepth", &WorldBuildSettings::groundProbeDepth));
ENGINE_REFLECT_DEFINE(BoxGizmo, "BoxGizmo", Base<MonoBehaviour>(), Field("color", &BoxGizmo::color));
ENGINE_REFLECT_DEFINE(NamedMarker, "NamedMarker", Base<MonoBehaviour>(), Field("label", &NamedMarker::label));
ENGINE_REFLECT_DEFINE_CLASS(PercentRangeFilter, "PercentRangeFilter", Field("firstRange", &PercentRangeFilter::firstRange),
                      Field("secondRange", &PercentRangeFilter::secondRange),
                      Field("invertFirst", &PercentRangeFilter::invertFirst),
                      Field("invertSecond", &PercentRangeFilter::invertSecond),
                      Field("firstColor", &PercentRangeFilter::firstColor),
                      Field("secondColor", &PercentRangeFilter::secondColor));

// Set during static initialisation, so static initialisers in other source files must not read it;
// their order relative to this one is not fixed.
const std::string WorldBuildTitle::text = "World Objects";

ENGINE_REFLECT_DEFINE_CLASS(WorldBuildOption, "WorldBuildOption", Field("enabled", &WorldBuildOption::enabled));
// The two markers have no fields: their presence on an object is all they tell.
ENGINE_REFLECT_DEFINE(FixedPlacementMarker, "FixedPlacementMarker", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(SkipPlacementMarker, "SkipPlacementMarker", Base<MonoBehaviour>());

}  // namespace longhaul
