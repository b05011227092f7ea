/*
 * Draws the generated network as a picture seen from above, with x to the right and z along the
 * rows. The areas' own gizmo calls record lines in the shared Debug list, which is copied out and
 * joined by the junction movements. The bounds of those lines set the scale, and then they are
 * painted in list order, so later lines cover earlier ones. Tile borders and the description's
 * locations go on top. The Debug list is emptied before and after, so lines recorded earlier by
 * others are lost.
 */
#include "app/worldgen/WorldOverview.h"

#include <algorithm>
#include <cmath>

#include "game/core/Gizmos.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/RoadArea.h"
#include "game/traffic/TrafficJunction.h"
#include "game/traffic/TrafficLane.h"
#include "game/traffic/TrafficLaneGroup.h"
#include "game/traffic/TrafficWaypoint.h"
#include "platform/assets/PngCodec.h"
#include "platform/io/Debug.h"

namespace longhaul::worldgen {

namespace {

// Adding a half makes the cast round to the nearest value, and the clamp keeps colours outside 0
// to 1 from wrapping round.
uint8_t Channel(float c) { return static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Pixels outside the picture are dropped here, so callers can draw past the edge without checks.
// Row 0 holds the smallest z.
void Plot(OverviewPicture& p, int x, int y, const Color& colour) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    uint8_t* px = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
    px[0] = Channel(colour.r);
    px[1] = Channel(colour.g);
    px[2] = Channel(colour.b);
    px[3] = 255;
}

void Line(OverviewPicture& p, const Vector3& a, const Vector3& b, const Color& colour) {
    const float ax = (a.x - p.minX) / p.metresPerPixel, az = (a.z - p.minZ) / p.metresPerPixel;
    const float bx = (b.x - p.minX) / p.metresPerPixel, bz = (b.z - p.minZ) / p.metresPerPixel;
    // One step per pixel along the longer axis leaves no gaps: 10 pixels across and 4 down take 10
    // steps, each moving 0.4 down. The minimum of 1 avoids dividing by zero for a line without
    // length.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::fabs(bx - ax), std::fabs(bz - az)))));
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        // floor sends -0.5 to pixel -1, which is dropped; a plain cast would draw it in column 0.
        Plot(p, static_cast<int>(std::floor(ax + (bx - ax) * t)), static_cast<int>(std::floor(az + (bz - az) * t)),
             colour);
    }
}

}  // namespace

OverviewPicture DrawOverview(const GeneratedWorld& world, float tileSize, int maxSize, const WorldDescription* description) {
    Debug::ClearDrawnLines();
    for (const Ref<TrafficArea>& area : world.Areas()) {
        // With tiles of 500, an area at x = -120 lies in column -1, so its camera stands at x =
        // -250.
        const Vector3 at = area->transform()->position();
        // The scene camera stands over the centre of the area's tile.
        const Vector3 camera((std::floor(at.x / tileSize) + 0.5f) * tileSize, 500.0f,
                             (std::floor(at.z / tileSize) + 0.5f) * tileSize);
        // Links first, the lanes over them, the waypoint bodies on top.
        for (const Ref<TrafficLaneGroup>& group : area->groups) {
            for (const Ref<TrafficLane>& lane : group->lanes) {
                for (const Ref<TrafficWaypoint>& w : lane->waypoints) w->DrawLinkGizmo();
            }
        }
        // The separate passes matter because recording order becomes painting order. It holds
        // within one area only: a later area's links can still cover an earlier area's lanes.
        for (const Ref<TrafficLaneGroup>& group : area->groups) {
            for (const Ref<TrafficLane>& lane : group->lanes) lane->DrawGizmo();
        }
        for (const Ref<TrafficLaneGroup>& group : area->groups) {
            for (const Ref<TrafficLane>& lane : group->lanes) {
                for (const Ref<TrafficWaypoint>& w : lane->waypoints) w->DrawBodyGizmo(&camera);
            }
        }
    }
    // This has to be a copy, since the list is cleared right after.
    std::vector<engine::DebugLine> lines = Debug::drawnLines();
    Debug::ClearDrawnLines();
    // Movements are appended after the gizmo lines, so their yellow covers them. A movement with
    // fewer than two waypoints adds nothing.
    for (const Ref<JunctionArea>& area : world.junctions) {
        for (const auto& movement : area->GetComponent<TrafficJunction>()->movements) {
            for (size_t i = 1; i < movement->waypoints.size(); ++i) {
                lines.push_back({movement->waypoints[i - 1]->position(), movement->waypoints[i]->position(), Color(1.0f, 1.0f, 0.0f)});
            }
        }
    }

    OverviewPicture p;
    float minX = 1e30f, minZ = 1e30f, maxX = -1e30f, maxZ = -1e30f;
    for (const auto& line : lines) {
        for (const Vector3& v : {line.start, line.end}) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minZ = std::min(minZ, v.z);
            maxZ = std::max(maxZ, v.z);
        }
    }
    // A world with nothing to draw shows the one tile at the origin.
    if (lines.empty()) minX = minZ = maxX = maxZ = 0.0f;
    // The bounds grow outwards to whole tiles: with tiles of 500, x from -120 to 730 becomes -500
    // to 1000.
    minX = std::floor(minX / tileSize) * tileSize;
    minZ = std::floor(minZ / tileSize) * tileSize;
    // Lines lying exactly on a tile border would give no extent at all, and the scale would then
    // be zero; one tile is the least.
    maxX = std::max(std::ceil(maxX / tileSize) * tileSize, minX + tileSize);
    maxZ = std::max(std::ceil(maxZ / tileSize) * tileSize, minZ + tileSize);
    p.minX = minX;
    p.minZ = minZ;
    // The longer side sets one scale for both axes. For 1500 by 500 m and maxSize 2048 that is
    // 0.73 m per pixel and a picture of 2048 by 683.
    p.metresPerPixel = std::max(maxX - minX, maxZ - minZ) / static_cast<float>(maxSize);
    p.width = std::max(1, static_cast<int>(std::ceil((maxX - minX) / p.metresPerPixel)));
    p.height = std::max(1, static_cast<int>(std::ceil((maxZ - minZ) / p.metresPerPixel)));
    // Filling with 255 gives an opaque white background.
    p.rgba.assign(static_cast<size_t>(p.width) * p.height * 4, 255);
    for (const auto& line : lines) Line(p, line.start, line.end, line.color);
    // Tile borders over everything.
    const Color grey(0.6f, 0.6f, 0.6f);
    // The half metre of slack keeps the last border when repeated adding of the tile size drifts
    // slightly past the end.
    for (float x = minX; x <= maxX + 0.5f; x += tileSize) Line(p, Vector3(x, 0, minZ), Vector3(x, 0, maxZ), grey);
    for (float z = minZ; z <= maxZ + 0.5f; z += tileSize) Line(p, Vector3(minX, 0, z), Vector3(maxX, 0, z), grey);
    if (description) {
        const Color magenta(1.0f, 0.0f, 1.0f);
        const auto cross = [&](float x, float z, float half) {
            Line(p, Vector3(x - half, 0, z - half), Vector3(x + half, 0, z + half), magenta);
            Line(p, Vector3(x - half, 0, z + half), Vector3(x + half, 0, z - half), magenta);
        };
        // At least a few pixels whatever the scale.
        const float pixels = 3.0f * p.metresPerPixel;
        // Locations do not widen the bounds worked out above, so parts of a yard beyond them are
        // cut off.
        for (const LocationDesc& l : description->locations) {
            const float hx = 0.5f * l.yardSize.x, hz = 0.5f * l.yardSize.z;
            const Vector3 corners[4] = {Vector3(l.yard.x - hx, 0, l.yard.z - hz), Vector3(l.yard.x + hx, 0, l.yard.z - hz),
                                        Vector3(l.yard.x + hx, 0, l.yard.z + hz), Vector3(l.yard.x - hx, 0, l.yard.z + hz)};
            for (int i = 0; i < 4; ++i) Line(p, corners[i], corners[(i + 1) % 4], magenta);
            // At 0.73 m per pixel `pixels` is 2.2 m: the marker keeps its 8 m, while a drop point
            // grows from 2 to 2.2 m so that it stays visible.
            cross(l.marker.x, l.marker.z, std::max(8.0f, 2.0f * pixels));
            for (const DropPointDesc& drop : l.dropPoints) cross(drop.position.x, drop.position.z, std::max(2.0f, pixels));
        }
    }
    return p;
}

std::vector<uint8_t> EncodeOverview(const OverviewPicture& picture) {
    return engine::PngCodec::Encode(picture.rgba, picture.width, picture.height);
}

}  // namespace longhaul::worldgen
