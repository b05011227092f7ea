/*
 * Builds the terrain under a generated world as one height grid per tile, plus the scene objects
 * that place it and wall it in. Roads, junctions, yards, kept boxes and water planes are first
 * reduced to flat footprints with a top height, while points along the paved pieces feed a coarse
 * map of the general land height. Each grid point then starts from that map, is raised near the
 * world's bounds and is finally clamped between limits set by the footprints in reach. The
 * footprint list must be complete before the two spatial indexes are built, because they keep a
 * reference to it and store positions in it.
 */
#include "app/worldgen/GroundContent.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/worldgen/SceneWriter.h"
#include "app/worldgen/WorldContent.h"
#include "app/worldgen/WorldLayout.h"
#include "app/worldgen/WorldOutput.h"
#include "game/traffic/JunctionArea.h"
#include "game/world/RoadGraph.h"
#include "platform/assets/HeightGridCodec.h"
#include "platform/math/Quaternion.h"

namespace longhaul::worldgen {

namespace {

using json = nlohmann::json;

// Kept boxes count as paved only on this layer; an object without a layer reads as 0 and is passed
// over.
constexpr int kRoadLayer = 8;
// The three kinds are indexes into kGroundMaterials, so their order and the kindCount of 3 set in
// AddGround have to change together.
constexpr int kGrass = 0;
constexpr int kDirt = 1;
constexpr int kSand = 2;
// Dirt reaches this far past a paved piece's ground, sand this far past the water (m).
constexpr float kDirtReach = 4.0f;
// Also the reach of the index that kindAt searches, so it must not drop below kDirtReach or dirt
// would be missed.
constexpr float kSandReach = 25.0f;
// The ground under water keeps its depth this far past the water's edge (m).
constexpr float kShoreFlat = 2.0f;
// Heights blend over points this far apart along the roads (m), and over a coarse grid of this
// many points per tile side.
constexpr float kBlendSpacing = 100.0f;
// The blend grid's step is the tile size divided by this: a 1000 m tile gets a point each 100 m.
constexpr int kBlendPointsPerTile = 10;
// Side of the square buckets in FeatureIndex (m). It changes only how many candidates a lookup
// returns, not the heights.
constexpr float kBucketSize = 50.0f;
constexpr float kWallThickness = 2.0f;
constexpr float kRadiansToDegrees = 57.29577951f;

json F(float x) { return ShortFloat(x); }

// A flat-topped piece the ground keeps below (a paved piece) or a water plane: a segment with a
// half width (heights along it), or a turned rectangle.
struct Feature {
    // Water only limits the ground from above, while a paved piece limits it from both sides.
    bool water = false;
    bool segment = true;
    // Segment: from a to b with its half width. Rectangle: centre a, half sizes along its right
    // and forward (halfX, halfZ), turned by yaw.
    Vector3 a, b;
    // Read for segments only; halfX, halfZ, yawRadians and height are read for rectangles only, as
    // a segment takes its top from a.y and b.y.
    float halfWidth = 0.0f;
    float halfX = 0.0f, halfZ = 0.0f;
    float yawRadians = 0.0f;
    float height = 0.0f;

    // The horizontal distance from p to the footprint (0 inside) and the top's height nearest p.
    float Distance(float x, float z, float& top) const {
        float across = 0.0f, beyond = 0.0f;
        return Measure(x, z, top, across, beyond);
    }

    // How far the ground at p may rise above the top at the slope: the distance past `flat`
    // metres beside the footprint. A segment's own flat stretch reaches sideways only: along the
    // road the next piece holds the ground, and a slope's pieces must not hold it below one
    // another.
    float RiseDistance(float x, float z, float flat, float& top) const {
        // With a half width of 5 and flat 15, a point 30 m to the side of a segment has 10 m of
        // rise. A point on the axis 12 m past its end has the full 12 m, since the flat stretch is
        // not taken off lengthwise.
        float across = 0.0f, beyond = 0.0f;
        const float distance = Measure(x, z, top, across, beyond);
        if (!segment) return std::max(0.0f, distance - flat);
        const float side = std::max(0.0f, across - halfWidth - flat);
        return std::sqrt(side * side + beyond * beyond);
    }

    // Returns the distance outside the footprint. For a segment it also gives the sideways
    // distance from its line (across) and the overshoot past its nearer end (beyond); a rectangle
    // leaves both as the caller set them. Segment from (0, 0) to (10, 0), half width 2, point (13,
    // 4): along is 1.3, t is 1, beyond is 3, across is 4, and the distance is 5 - 2 = 3.
    float Measure(float x, float z, float& top, float& across, float& beyond) const {
        if (segment) {
            const float dx = b.x - a.x, dz = b.z - a.z;
            const float length2 = dx * dx + dz * dz;
            // Left unclamped so that along - t shows the overshoot. A segment of zero length gets
            // 0 here instead of a division by zero, and then acts as a disc around a.
            const float along = length2 > 0.0f ? ((x - a.x) * dx + (z - a.z) * dz) / length2 : 0.0f;
            const float t = std::clamp(along, 0.0f, 1.0f);
            // The top is interpolated along the segment and holds the end's height past either
            // end.
            top = a.y + (b.y - a.y) * t;
            const float length = std::sqrt(length2);
            beyond = std::fabs(along - t) * length;
            const float ex = x - (a.x + dx * t), ez = z - (a.z + dz * t);
            const float distance = std::sqrt(ex * ex + ez * ez);
            across = length2 > 0.0f ? std::fabs((x - a.x) * dz - (z - a.z) * dx) / length : distance;
            return std::max(0.0f, distance - halfWidth);
        }
        top = height;
        const float c = std::cos(yawRadians), s = std::sin(yawRadians);
        const float px = x - a.x, pz = z - a.z;
        // Into the rectangle's own frame (yaw turns +z towards +x).
        const float lx = px * c - pz * s, lz = px * s + pz * c;
        // Each axis gives 0 while the point is within the half size, so a point inside yields 0
        // and one off a corner yields the diagonal distance.
        const float ox = std::max(0.0f, std::fabs(lx) - halfX), oz = std::max(0.0f, std::fabs(lz) - halfZ);
        return std::sqrt(ox * ox + oz * oz);
    }

    // The horizontal box around the footprint.
    void Box(float& minX, float& minZ, float& maxX, float& maxZ) const {
        if (segment) {
            minX = std::min(a.x, b.x) - halfWidth, maxX = std::max(a.x, b.x) + halfWidth;
            minZ = std::min(a.z, b.z) - halfWidth, maxZ = std::max(a.z, b.z) + halfWidth;
        } else {
            // The half diagonal covers the rectangle at any yaw, at the price of a looser box:
            // half sizes of 30 and 40 give 50 each way.
            const float r = std::sqrt(halfX * halfX + halfZ * halfZ);
            minX = a.x - r, maxX = a.x + r, minZ = a.z - r, maxZ = a.z + r;
        }
    }
};

Feature Segment(const Vector3& a, const Vector3& b, float halfWidth) {
    Feature f;
    f.a = a, f.b = b, f.halfWidth = halfWidth;
    return f;
}

// Takes full sizes and halves them; fabs keeps a mirrored (negative) scale from giving negative
// half sizes. The centre's y becomes the top height, so callers pass the middle of the top face,
// not of the box.
Feature Rectangle(const Vector3& centre, float sizeX, float sizeZ, float yawDegrees, bool water) {
    Feature f;
    f.segment = false;
    f.water = water;
    f.a = centre;
    f.halfX = 0.5f * std::fabs(sizeX), f.halfZ = 0.5f * std::fabs(sizeZ);
    f.yawRadians = yawDegrees / kRadiansToDegrees;
    f.height = centre.y;
    return f;
}

// Anything but an array of exactly three numbers gives the fallback, which also covers a missing
// key, since callers then pass null.
Vector3 Vec(const json& v, const Vector3& fallback) {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) return fallback;
    return Vector3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
}

// The description's objects that the ground keeps below: solid boxes on the road layer, and
// water planes (the unit plane scaled), children included. Only turns about the vertical are
// followed, as the world's objects have.
void KeptFeatures(const json& object, const Vector3& parentPosition, float parentYaw, const Vector3& parentScale,
                  std::vector<Feature>& out) {
    // Walks the object tree, handing each object's world position, yaw and scale down to its
    // children.
    if (!object.is_object()) return;
    const Vector3 rotation = Vec(object.value("rotation", json()), Vector3::zero);
    const Vector3 scaleOwn = Vec(object.value("scale", json()), Vector3::one);
    const Vector3 local = Vec(object.value("position", json()), Vector3::zero);
    // The local position is scaled before it is turned, so the parent's scale acts along the
    // parent's own axes: a local x of 2 under a scale of 3 lies 6 m out along the parent's turned
    // x.
    const Vector3 offset = engine::Quaternion::Euler(0.0f, parentYaw, 0.0f) * Vector3::Scale(local, parentScale);
    const Vector3 position = parentPosition + offset;
    const float yaw = parentYaw + rotation.y;
    const Vector3 scale = Vector3::Scale(parentScale, scaleOwn);
    const json components = object.value("components", json::array());
    bool body = false;
    // Looked up in a pass of its own because the Rigidbody may be listed after the collider it
    // rules out.
    for (const json& c : components) body = body || (c.is_object() && c.value("type", "") == "Rigidbody");
    for (const json& c : components) {
        if (!c.is_object()) continue;
        const std::string type = c.value("type", "");
        const json fields = c.value("fields", json::object());
        if (type == "BoxCollider" && !body && object.value("layer", 0) == kRoadLayer && !fields.value("isTrigger", false)) {
            const Vector3 centre = Vector3::Scale(Vec(fields.value("center", json()), Vector3::zero), scale);
            const Vector3 size = Vector3::Scale(Vec(fields.value("size", json()), Vector3::one), scale);
            const Vector3 at = position + engine::Quaternion::Euler(0.0f, yaw, 0.0f) * centre;
            // Half the height is added to reach the top face: a box centred at y 1 and 0.5 high
            // gives a top of 1.25.
            out.push_back(Rectangle(Vector3(at.x, at.y + 0.5f * std::fabs(size.y), at.z), size.x, size.z, yaw, false));
        }
        // Water is recognised by its mesh alone, whatever the layer. The plane is one unit wide,
        // so the accumulated scale is its full size and the object's y is the water level.
        if (type == "MeshFilter" && fields.value("sharedMesh", json::object()).value("asset", "") == "meshes/WaterPlane") {
            out.push_back(Rectangle(position, scale.x, scale.z, yaw, true));
        }
    }
    for (const json& child : object.value("children", json::array())) KeptFeatures(child, position, yaw, scale, out);
}

// Features by the buckets their reach touches.
class FeatureIndex {
public:
    // Each feature is entered in all buckets its box, widened by reach, touches, so a query reads
    // a single bucket. With a reach of 25, a box from x 0 to 10 widens to -25..35 and lands in
    // columns -1 and 0. The features must outlive the index and stay unchanged.
    FeatureIndex(const std::vector<Feature>& features, float reach) : features_(features) {
        for (size_t i = 0; i < features.size(); ++i) {
            float minX, minZ, maxX, maxZ;
            features[i].Box(minX, minZ, maxX, maxZ);
            for (long bz = Bucket(minZ - reach); bz <= Bucket(maxZ + reach); ++bz) {
                for (long bx = Bucket(minX - reach); bx <= Bucket(maxX + reach); ++bx) buckets_[{bx, bz}].push_back(i);
            }
        }
    }
    // The result is a list of candidates: a bucket can hold features farther away than the reach,
    // so callers still have to measure the distance.
    const std::vector<size_t>& Near(float x, float z) const {
        static const std::vector<size_t> none;
        const auto found = buckets_.find({Bucket(x), Bucket(z)});
        return found == buckets_.end() ? none : found->second;
    }
    const Feature& operator[](size_t i) const { return features_[i]; }

private:
    // floor rather than a plain cast, which would put -10 and 10 both in bucket 0; here -10 goes
    // to bucket -1.
    static long Bucket(float v) { return static_cast<long>(std::floor(v / kBucketSize)); }
    const std::vector<Feature>& features_;
    std::map<std::pair<long, long>, std::vector<size_t>> buckets_;
};

// The lie of the land: the paved pieces' heights blended by inverse squared distance on a coarse
// grid, read between its points.
class LandLie {
public:
    LandLie(const std::vector<Vector3>& samples, double originX, double originZ, double width, double depth, float step)
        : originX_(originX), originZ_(originZ), step_(step) {
        // One point more than the number of steps, so the grid has points on both edges; ceil lets
        // it run past the far edge when the step does not divide the width.
        columns_ = static_cast<int>(std::ceil(width / step)) + 1;
        rows_ = static_cast<int>(std::ceil(depth / step)) + 1;
        heights_.resize(size_t(columns_) * size_t(rows_));
        double mean = 0.0;
        for (const Vector3& s : samples) mean += s.y;
        mean = samples.empty() ? 0.0 : mean / double(samples.size());
        for (int r = 0; r < rows_; ++r) {
            for (int c = 0; c < columns_; ++c) {
                const double x = originX + double(c) * step, z = originZ + double(r) * step;
                double weights = 0.0, sum = 0.0;
                for (const Vector3& s : samples) {
                    // The added 1 keeps the weight finite when a grid point falls on a sample. A
                    // sample of height 10 at distance 0 weighs 1 and one of height 20 at distance
                    // 3 weighs 0.1, which gives 12 / 1.1, about 10.9.
                    const double d2 = (s.x - x) * (s.x - x) + (s.z - z) * (s.z - z) + 1.0;
                    const double w = 1.0 / d2;
                    weights += w, sum += w * s.y;
                }
                // Without samples the weights stay 0 and the land lies flat at height 0.
                heights_[size_t(r) * size_t(columns_) + size_t(c)] = float(weights > 0.0 ? sum / weights : mean);
            }
        }
    }
    // Bilinear read between the four surrounding points; a position outside the grid takes the
    // value at the nearest edge.
    float At(double x, double z) const {
        const double u = std::clamp((x - originX_) / step_, 0.0, double(columns_ - 1));
        const double v = std::clamp((z - originZ_) / step_, 0.0, double(rows_ - 1));
        // The cell index stops one short of the last point so that c + 1 exists: with 11 columns,
        // u = 10 gives c = 9 and fu = 1. A grid with a single column stays at 0, and h then clamps
        // the neighbour's index.
        const int c = std::min(static_cast<int>(u), columns_ - 2 < 0 ? 0 : columns_ - 2);
        const int r = std::min(static_cast<int>(v), rows_ - 2 < 0 ? 0 : rows_ - 2);
        const double fu = u - c, fv = v - r;
        auto h = [&](int cc, int rr) {
            return double(heights_[size_t(std::min(rr, rows_ - 1)) * size_t(columns_) + size_t(std::min(cc, columns_ - 1))]);
        };
        return float((h(c, r) * (1 - fu) + h(c + 1, r) * fu) * (1 - fv) + (h(c, r + 1) * (1 - fu) + h(c + 1, r + 1) * fu) * fv);
    }

private:
    double originX_, originZ_;
    float step_;
    int columns_ = 1, rows_ = 1;
    std::vector<float> heights_;
};

// The drawn mesh and the collider name the same asset, so what is seen and what is driven on have
// the same shape.
json GroundObject(const std::string& tile, const std::string& meshPath, const Vector3& corner) {
    json materials = json::array();
    for (const char* material : kGroundMaterials) materials.push_back(json{{"asset", material}});
    return json{{"name", "Ground " + tile},
                {"position", json::array({F(corner.x), F(corner.y), F(corner.z)})},
                {"layer", kTerrainLayer},
                {"components", json::array({json{{"type", "MeshFilter"}, {"fields", json{{"sharedMesh", json{{"asset", meshPath}}}}}},
                                            json{{"type", "MeshRenderer"}, {"fields", json{{"sharedMaterials", materials}}}},
                                            json{{"type", "MeshCollider"}, {"fields", json{{"sharedMesh", json{{"asset", meshPath}}}}}}})}};
}

// Only a collider is added, so the wall stops things without being drawn. The centre is the middle
// of the box, not its foot.
json WallObject(const std::string& name, const Vector3& centre, const Vector3& size) {
    return json{{"name", name},
                {"position", json::array({F(centre.x), F(centre.y), F(centre.z)})},
                {"layer", kTerrainLayer},
                {"components", json::array({json{{"type", "BoxCollider"},
                                                  {"fields", json{{"size", json::array({F(size.x), F(size.y), F(size.z)})}}}}})}};
}

}  // namespace

bool AddGround(const WorldDescription& d, const GeneratedWorld& w, const GroundSettings& s,
               std::map<std::string, std::vector<json>>& tiles, std::map<std::string, std::string>& files,
               std::string& error) {
    const float laneWidth = GeneratorSettings{}.laneWidth;
    // The paved pieces, as the road, junction and yard ground boxes lie.
    std::vector<Feature> features;
    std::vector<Vector3> samples;
    // The bounds start inside out, so minX > maxX later tells that no place was covered.
    float minX = std::numeric_limits<float>::max(), maxX = -minX, minZ = minX, maxZ = -minX;
    auto cover = [&](float x, float z) {
        minX = std::min(minX, x), maxX = std::max(maxX, x), minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
    };
    for (size_t p = 0; p < w.pieces.size() && p < w.centres.size(); ++p) {
        const std::vector<Vector3> line = PlaceBySpacing(w.centres[p], kRoadGroundSpacing, 2);
        // The piece's lanes are laid out on each side of the centre line, so this is half the
        // paved width: two lanes give two lane widths plus the shoulder.
        const float half = laneWidth * static_cast<float>(w.pieces[p].lanes) + kRoadShoulder;
        // Starting at the full spacing makes the first point a sample. With points 30 m apart the
        // next ones fall at 120 m and 240 m, and the last point is added whatever the distance.
        float run = kBlendSpacing;
        for (size_t i = 0; i < line.size(); ++i) {
            cover(line[i].x, line[i].z);
            if (i > 0) {
                features.push_back(Segment(line[i - 1], line[i], half));
                run += Vector3::Distance(line[i - 1], line[i]);
            }
            if (run >= kBlendSpacing || i + 1 == line.size()) samples.push_back(line[i]), run = 0.0f;
        }
    }
    for (const Ref<JunctionArea>& area : w.junctions) {
        const Vector3 c = area->transform()->position();
        // The square's half side is the graph node's radius plus the margin; a junction without a
        // node gets the margin alone.
        const float side = 2.0f * ((area->graphNode ? area->graphNode->radius : 0.0f) + kJunctionGroundMargin);
        features.push_back(Rectangle(c, side, side, 0.0f, false));
        samples.push_back(c);
        cover(c.x, c.z);
    }
    for (const LocationDesc& l : d.locations) {
        const Vector3 yard(l.yard.x, l.yard.y, l.yard.z);
        features.push_back(Rectangle(yard, l.yardSize.x, l.yardSize.z, 0.0f, false));
        samples.push_back(yard);
        cover(yard.x, yard.z);
        // Drop points, and the city and junction positions below, only widen the bounds; they
        // neither shape the ground nor count in the land's height.
        for (const DropPointDesc& drop : l.dropPoints) cover(drop.position.x, drop.position.z);
    }
    for (const CityDesc& city : d.cities) cover(city.position.x, city.position.z);
    for (const JunctionDesc& junction : d.junctions) cover(junction.position.x, junction.position.z);
    // Kept objects limit the ground's height but do not widen the world, so a water plane lying
    // outside the places adds no tiles.
    for (const json& object : d.kept.objects) KeptFeatures(object, Vector3::zero, 0.0f, Vector3::one, features);
    if (minX > maxX) return true;  // nothing placed: no ground

    // The world's bounds: the tile cells under its places.
    const float size = d.tileSize;
    // floor also holds for negative coordinates: with 1000 m tiles, minX -10 gives column -1 and a
    // west bound of -1000. A place exactly at x 1000 belongs to column 1, so the east bound
    // becomes 2000.
    const long firstColumn = static_cast<long>(std::floor(minX / size)), lastColumn = static_cast<long>(std::floor(maxX / size));
    const long firstRow = static_cast<long>(std::floor(minZ / size)), lastRow = static_cast<long>(std::floor(maxZ / size));
    const double westX = double(firstColumn) * size, eastX = double(lastColumn + 1) * size;
    const double southZ = double(firstRow) * size, northZ = double(lastRow + 1) * size;
    // Rounded to a whole number of cells, so the real spacing may differ from the wanted one: a
    // 5000 m tile at 10 m would need 500 cells, is held to 256 and gets a spacing of about 19.5 m.
    const int cells = std::clamp(static_cast<int>(std::lround(size / s.cellSize)), 1, 256);
    const double cell = double(size) / cells;

    float lowest = std::numeric_limits<float>::max(), highest = -lowest;
    for (const Feature& f : features) {
        const float top = f.segment ? std::min(f.a.y, f.b.y) : f.height;
        const float topHigh = f.segment ? std::max(f.a.y, f.b.y) : f.height;
        lowest = std::min(lowest, top), highest = std::max(highest, topHigh);
    }
    // A slope from any piece reaches every height the land takes before it ends, so the bounds
    // meet without a step.
    const float reach = std::min(1000.0f, (highest - lowest + s.riseHeight + 1.0f) / s.slope + kSandReach + s.verge);
    const FeatureIndex index(features, reach);
    // A second index with a short reach keeps the candidate lists small for kindAt, which needs no
    // feature beyond the sand's reach.
    const FeatureIndex nearby(features, kSandReach);
    const LandLie land(samples, westX, southZ, eastX - westX, northZ - southZ, size / kBlendPointsPerTile);
    const float inf = std::numeric_limits<float>::max();

    // Takes grid indexes counted from the world's south-west corner, not the tile's. Two tiles
    // sharing an edge thus pass the same numbers and get identical heights there.
    auto heightAt = [&](long gi, long gj) {
        const double x = westX + double(gi) * cell, z = southZ + double(gj) * cell;
        float h = land.At(x, z);
        // Rising towards the bounds.
        const double edge = std::min({x - westX, eastX - x, z - southZ, northZ - z});
        if (edge < s.riseWidth) {
            // t runs from 0 at riseWidth to 1 at the bound and is squared, so the rise starts
            // gently: halfway in, 75 of 150 m, it adds 6.25 m of the 25.
            const float t = float(1.0 - std::max(0.0, edge) / s.riseWidth);
            h += s.riseHeight * t * t;
        }
        // The tightest limits over all features in reach: the smallest upper and the largest lower
        // one.
        float lower = -inf, upper = inf;
        for (size_t i : index.Near(float(x), float(z))) {
            const Feature& f = index[i];
            float top = 0.0f;
            const float distance = f.Distance(float(x), float(z), top);
            if (distance > reach) continue;
            if (f.water) {
                // A water level of 5 seen from 12 m away allows 5 - 1 + 0.3 * 10 = 7. No lower
                // limit is set, so the bed may lie deeper.
                upper = std::min(upper, top - s.waterDepth + s.slope * std::max(0.0f, distance - kShoreFlat));
                continue;
            }
            const float level = top - s.margin;
            // Every triangle that reaches over the footprint has its corners within a cell's
            // diagonal of it: they stay at the level, so no triangle rises through the road.
            const float flat = std::max(s.verge, float(cell) * 1.5f);
            float riseTop = 0.0f;
            const float rise = f.RiseDistance(float(x), float(z), flat, riseTop);
            upper = std::min(upper, riseTop - s.margin + s.slope * rise);
            // The lower limit starts falling at the verge, the upper one starts rising only past
            // flat. With a top of 10, a 10 m cell and a point 24 m beside a segment, the ground
            // may lie between 9.75 - 0.3 * 20 = 3.75 and 9.75 + 0.3 * 9 = 12.45.
            lower = std::max(lower, level - s.slope * std::max(0.0f, distance - s.verge));
        }
        // The upper limit is applied last and wins when the two cross: where a high road asks for
        // at least 9 and a low one allows at most 5, the ground lies at 5 and does not bury the
        // low road.
        return std::min(std::max(h, lower), upper);
    };
    auto kindAt = [&](double x, double z) {
        float paved = inf, water = inf;
        for (size_t i : nearby.Near(float(x), float(z))) {
            const Feature& f = nearby[i];
            float top = 0.0f;
            const float distance = f.Distance(float(x), float(z), top);
            (f.water ? water : paved) = std::min(f.water ? water : paved, distance);
        }
        // Sand is tested first, so a cell near both water and a paved piece is sand. With nothing
        // near, both distances stay at their maximum and the cell is grass.
        return water <= kSandReach ? kSand : paved <= kDirtReach ? kDirt : kGrass;
    };

    for (long column = firstColumn; column <= lastColumn; ++column) {
        for (long row = firstRow; row <= lastRow; ++row) {
            engine::HeightGrid grid;
            // One more point than cells on each side, as neighbouring tiles both store the points
            // of their shared edge.
            grid.columns = grid.rows = cells + 1;
            grid.cellSize = float(cell);
            grid.kindCount = 3;
            // With 100 cells, the tile in the second column starts at index 100, which is also the
            // last index of the tile west of it.
            const long gi0 = (column - firstColumn) * cells, gj0 = (row - firstRow) * cells;
            const float cornerX = float(westX + double(gi0) * cell), cornerZ = float(southZ + double(gj0) * cell);
            float tileLow = inf;
            // Heights are stored row by row, x running fastest and z growing with the row; the
            // kinds below follow the same order.
            for (int j = 0; j <= cells; ++j) {
                for (int i = 0; i <= cells; ++i) {
                    grid.heights.push_back(heightAt(gi0 + i, gj0 + j));
                    tileLow = std::min(tileLow, grid.heights.back());
                }
            }
            // Kinds belong to cells, not points, so there are cells * cells of them, each taken at
            // the cell's middle.
            for (int j = 0; j < cells; ++j) {
                for (int i = 0; i < cells; ++i) {
                    grid.kinds.push_back(static_cast<uint8_t>(
                        kindAt(westX + (double(gi0 + i) + 0.5) * cell, southZ + (double(gj0 + j) + 0.5) * cell)));
                }
            }
            // The name is taken from the tile's middle, where rounding cannot push the position
            // into a neighbouring tile.
            const std::string tile = TileName(cornerX + 0.5f * size, cornerZ + 0.5f * size, size);
            const std::string meshPath = "world/ground/" + tile;
            try {
                const std::vector<uint8_t> bytes = engine::HeightGridCodec::Encode(grid);
                // The file carries the .heights ending, while the scene objects name the mesh
                // without it.
                files[meshPath + ".heights"] = std::string(bytes.begin(), bytes.end());
            } catch (const std::exception& e) {
                error = tile + ": the ground cannot be written: " + e.what();
                // Tiles and files added before the failure stay in the caller's maps.
                return false;
            }
            std::vector<json>& objects = tiles[tile];
            // The object stands at y 0 because the grid's heights are already world heights.
            objects.push_back(GroundObject(tile, meshPath, Vector3(cornerX, 0.0f, cornerZ)));
            // Walls on the outer edges, from below the tile's lowest ground up.
            const float bottom = tileLow - 10.0f;
            // For a tile whose lowest point is -3, the default wall runs from -13 up to 137, with
            // its centre at 62.
            const float wallY = bottom + 0.5f * s.wallHeight;
            const float midX = cornerX + 0.5f * size, midZ = cornerZ + 0.5f * size;
            // Longer than the tile by one thickness at each end, so walls meeting at a corner
            // overlap and leave no gap.
            const float span = size + 2.0f * kWallThickness;
            // Each wall stands just outside the bound with its inner face on it. A corner tile
            // gets two walls, and a world of one tile gets all four.
            if (column == firstColumn) {
                objects.push_back(WallObject("Bound West " + tile, Vector3(cornerX - 0.5f * kWallThickness, wallY, midZ),
                                             Vector3(kWallThickness, s.wallHeight, span)));
            }
            if (column == lastColumn) {
                objects.push_back(WallObject("Bound East " + tile, Vector3(cornerX + size + 0.5f * kWallThickness, wallY, midZ),
                                             Vector3(kWallThickness, s.wallHeight, span)));
            }
            if (row == firstRow) {
                objects.push_back(WallObject("Bound South " + tile, Vector3(midX, wallY, cornerZ - 0.5f * kWallThickness),
                                             Vector3(span, s.wallHeight, kWallThickness)));
            }
            if (row == lastRow) {
                objects.push_back(WallObject("Bound North " + tile, Vector3(midX, wallY, cornerZ + size + 0.5f * kWallThickness),
                                             Vector3(span, s.wallHeight, kWallThickness)));
            }
        }
    }
    return true;
}

}  // namespace longhaul::worldgen
