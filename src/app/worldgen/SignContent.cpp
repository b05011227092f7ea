/*
 * Puts signs along the generated roads: speed-limit signs, direction boards before junctions and
 * city plates, with the images, meshes, materials and prefabs they use. Ground belongs to the
 * country of the nearest city; this division is painted into a map image, and signs take their
 * country from the same texel grid. AddSigns runs one SignBuilder, whose Build first fills shared
 * state (colours, city goals, map bounds) and then runs the steps that read it. Signs go into
 * per-tile lists, the map and the registry into the world objects, and file contents into `files`
 * by pack path.
 */
#include "app/worldgen/SignContent.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <set>

#include "app/worldgen/SceneWriter.h"
#include "app/worldgen/WorldLayout.h"
#include "app/worldgen/WorldOutput.h"
#include "game/traffic/RoadArea.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/world/RoadSigns.h"
#include "game/world/SignBoards.h"
#include "platform/assets/PngCodec.h"
#include "platform/ui/Font.h"

namespace longhaul::worldgen {

namespace {

using json = nlohmann::json;

// Metres per texel of the country map.
constexpr float kTexel = 10.0f;
// Room around the places on the map (m) and its depth under the lowest place.
constexpr float kMapMargin = 2000.0f;
constexpr float kMapDepth = 100.0f;
constexpr float kRadiansToDegrees = 57.29577951f;
// Where the signs stand along a piece (m).
constexpr float kLimitFromJunction = 20.0f;
// Like the other distances along a piece here, this is capped at a third of the piece's length
// where it is used: on a 90 m piece a board stands 30 m before the junction.
constexpr float kBoardBeforeJunction = 60.0f;
constexpr float kPlateBeforeEnd = 150.0f;
constexpr float kRouteStart = 15.0f;
// How far a route's ends may lie from its start and goal (m).
constexpr float kRouteSnap = 50.0f;
// From the outer lane's edge to a sign (m).
constexpr float kSignSideGap = 2.5f;
// A turn within this of straight on is straight (degrees).
constexpr float kStraightTurn = 45.0f;
// A city's surroundings for its entry plates (m).
constexpr float kCityRadius = 1200.0f;
// City-name images.
constexpr int kNamePixelSize = 40;
// Applied on all four sides, so an image is 16 pixels wider and higher than its line of text.
constexpr int kNamePadding = 8;

// Pack paths without an extension. They are used as they stand in asset references, and with
// '.png', '.asset.json' or '.prefab.json' added as keys of the output files.
const std::string kMapImage = "world/CountryMap";
const std::string kMapMesh = "world/CountryMapMesh";
const std::string kMapMaterial = "world/CountryMapMaterial";
const std::string kNamesAsset = "world/SignNames";
const std::string kBoardFolder = "signs/boards/";
const std::string kPlateMesh = "signs/meshes/Plate";
const std::string kPanelMesh = "signs/meshes/Panel";
const std::string kSignShader = "Standard";

json F(float x) { return ShortFloat(x); }

json V(const Vector3& v) { return json::array({F(v.x), F(v.y), F(v.z)}); }
json C(const Color& c) { return json::array({F(c.r), F(c.g), F(c.b), F(c.a)}); }
json Asset(const std::string& path) { return json{{"asset", path}}; }
// The path here is made of object names from the root of the same file or prefab, unlike an
// asset's pack path.
json RefTo(const std::string& path) { return json{{"ref", path}}; }
json ComponentJson(const std::string& type, json fields = json::object()) {
    return json{{"type", type}, {"fields", std::move(fields)}};
}

// The yaw that turns the local z axis onto the direction: (0, 0, 1) gives 0, (1, 0, 0) gives 90
// and (-1, 0, 0) gives -90. Height plays no part.
float YawOf(const Vector3& direction) { return std::atan2(direction.x, direction.z) * kRadiansToDegrees; }

// "#rrggbb" as an 8-bit colour; grey when it is not one.
Color32 ParseColor(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return Color32(128, 128, 128, 255);
    // Reads two hex digits at the given offset: '#1e90ff' gives 30, 144 and 255 from offsets 1, 3
    // and 5.
    const auto byte = [&](size_t at) {
        int value = 0;
        std::from_chars(text.data() + at, text.data() + at + 2, value, 16);
        return static_cast<uint8_t>(value);
    };
    return Color32(byte(1), byte(3), byte(5), 255);
}

// The result serves as the enum value in the JSON, as the sign object's name inside ref paths and
// as the prefab's file name, so a changed name changes all three.
const char* KindName(SignDirection kind) {
    switch (kind) {
        case SignDirection::Straight: return "Straight";
        case SignDirection::Left: return "Left";
        case SignDirection::Right: return "Right";
        case SignDirection::LeftRight: return "LeftRight";
        case SignDirection::StraightLeft: return "StraightLeft";
        case SignDirection::StraightLeftRight: return "StraightLeftRight";
        case SignDirection::LeftStraightRight: return "LeftStraightRight";
    }
    return "Straight";
}

// The arrows a kind shows, in its cities' order.
const char* KindArrows(SignDirection kind) {
    // The arrows must stay in the order in which SignBuilder::Entries lists the cities, for
    // instance straight before left in StraightLeft. Otherwise a city would be shown for the wrong
    // arrow.
    switch (kind) {
        case SignDirection::Straight: return "\u2191";
        case SignDirection::Left: return "\u2190";
        case SignDirection::Right: return "\u2192";
        case SignDirection::LeftRight: return "\u2190 \u2192";
        case SignDirection::StraightLeft: return "\u2191 \u2190";
        case SignDirection::StraightLeftRight: return "\u2191 \u2190 \u2192";
        case SignDirection::LeftStraightRight: return "\u2190 \u2191 \u2192";
    }
    return "";
}

// A direction sign object named after its kind; `base` is its path in the file. City sprites
// are given by city name (none: no sprite).
json DirectionSignObject(SignDirection kind, const std::string& base, const std::vector<std::string>& citySprites) {
    // Taken from SignBoard itself, so the files and the game agree on how many city renderers a
    // kind has.
    const int count = SignBoard::GetCitySlotCount(kind);
    json renderers = json::array();
    json children = json::array();
    children.push_back(json{{"name", "Arrow"},
                            {"position", V(Vector3(0.0f, 0.45f, 0.0f))},
                            {"components", json::array({ComponentJson("TextMesh", json{{"text", KindArrows(kind)},
                                                                                  {"anchor", "MiddleCenter"},
                                                                                  {"alignment", "Center"},
                                                                                  {"fontSize", 64},
                                                                                  {"characterSize", F(0.02f)}})})}});
    for (int j = 0; j < count; ++j) {
        const std::string name = "City " + std::to_string(j);
        // Refs start at the file's root, so `base` must be the full path of this object: just
        // 'Left' in a prefab, but 'Board .../Slot 0/Left' on a placed board.
        renderers.push_back(RefTo(base + "/" + name));
        json fields = json::object();
        // Without a sprite the renderer is still written, just empty. The prefabs rely on this by
        // passing no sprites at all.
        if (static_cast<size_t>(j) < citySprites.size() && !citySprites[j].empty()) fields["sprite"] = Asset(citySprites[j]);
        children.push_back(json{{"name", name},
                                {"position", V(Vector3(0.0f, -0.6f * static_cast<float>(j), 0.0f))},
                                {"components", json::array({ComponentJson("SpriteRenderer", fields)})}});
    }
    return json{{"name", KindName(kind)},
                {"components", json::array({ComponentJson("DirectionSign", json{{"direction", KindName(kind)},
                                                                            {"cityRenderers", renderers}})})},
                {"children", children}};
}

// An upright rectangle centred on height y, with its corners clockwise when looked at along
// positive z. Placed turns a sign's z axis along the travel direction, so this is the side that
// approaching drivers see.
json Quad(float width, float height, float y) {
    const float w = 0.5f * width, h = 0.5f * height;
    return json{{"type", "Mesh"},
                {"vertices", json::array({V(Vector3(-w, y - h, 0.0f)), V(Vector3(-w, y + h, 0.0f)),
                                          V(Vector3(w, y + h, 0.0f)), V(Vector3(w, y - h, 0.0f))})},
                {"triangles", json::array({0, 1, 2, 0, 2, 3})},
                {"uv", json::array({json::array({0, 0}), json::array({0, 1}), json::array({1, 1}), json::array({1, 0})})}};
}

// An image of the text, white on the colour, rows bottom-up as the codec takes them.
std::string NameImage(const engine::Font& font, const std::string& text, Color32 background) {
    std::vector<engine::Font::PlacedGlyph> glyphs;
    const float lineWidth = font.Layout(engine::DecodeUtf8(text), kNamePixelSize, glyphs);
    // Rounded up so that a fractional width does not cut off the last column.
    const int width = static_cast<int>(std::ceil(lineWidth)) + 2 * kNamePadding;
    const int height = static_cast<int>(std::ceil(font.LineHeight(kNamePixelSize))) + 2 * kNamePadding;
    // Counted in pixels from the image's top, as are `top` and `y` below.
    const int baseline = kNamePadding + static_cast<int>(std::lround(font.Ascent(kNamePixelSize)));
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = background.r, rgba[i + 1] = background.g, rgba[i + 2] = background.b, rgba[i + 3] = 255;
    }
    for (const engine::Font::PlacedGlyph& glyph : glyphs) {
        engine::Font::GlyphBitmap bitmap;
        // A glyph that cannot be rendered is left out, while the others keep the places the layout
        // gave them.
        if (!font.RenderGlyph(glyph.index, kNamePixelSize, bitmap)) continue;
        const int left = kNamePadding + static_cast<int>(std::lround(glyph.x)) + bitmap.left;
        const int top = baseline - bitmap.top;
        for (int row = 0; row < bitmap.height; ++row) {
            const int y = top + row;  // from the image's top
            // Parts of a glyph outside the image are dropped. Without this test and the one for x,
            // pixels would land in a neighbouring row or outside the buffer.
            if (y < 0 || y >= height) continue;
            for (int column = 0; column < bitmap.width; ++column) {
                const int x = left + column;
                if (x < 0 || x >= width) continue;
                const int cover = bitmap.coverage[static_cast<size_t>(row) * static_cast<size_t>(bitmap.width) +
                                                  static_cast<size_t>(column)];
                // y counts down from the top but rows are stored bottom-up, so in an image 56 high
                // y = 0 goes to row 55.
                uint8_t* p = &rgba[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
                // Blends towards white by coverage: a channel of 22 stays 22 at cover 0, becomes
                // 22 + 233 * 128 / 255 = 138 at 128, and 255 at 255. Alpha stays at 255.
                for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(p[k] + (255 - p[k]) * cover / 255);
            }
        }
    }
    const std::vector<uint8_t> png = engine::PngCodec::Encode(rgba, width, height);
    return std::string(png.begin(), png.end());
}

// The points of a piece in a travel direction: towards `end` (arriving) or away from it.
std::vector<Vector3> Travel(const RoadPiece& piece, const std::vector<Vector3>& centre, const std::string& end, bool arriving) {
    std::vector<Vector3> line = centre;
    // The centre line runs from `from` to `to`. Arriving at `to` and leaving `from` both follow it
    // as stored; the other two cases need it reversed.
    const bool towardsTo = arriving == (end == piece.to);
    if (!towardsTo) std::reverse(line.begin(), line.end());
    return line;
}

// A point `along` metres from the line's start (or before its end) and the travel direction there.
void PointOn(const std::vector<Vector3>& line, float along, bool fromEnd, Vector3& point, Vector3& direction) {
    const float length = PolylineLength(line);
    // Clamped to the line: asking for 500 m on a 300 m line gives its end, or its start when
    // counted from the end.
    float left = std::clamp(fromEnd ? length - along : along, 0.0f, length);
    // These values stand when no segment is long enough to use, and the point also stands when
    // rounding leaves a small rest after the last segment. The line must have at least one point.
    point = line.back();
    direction = Vector3(0.0f, 0.0f, 1.0f);
    for (size_t i = 1; i < line.size(); ++i) {
        const float piece = Vector3::Distance(line[i - 1], line[i]);
        // A segment of almost no length has no usable direction and would be the divisor below.
        if (piece < 1e-4f) continue;
        // Flattened, so that a sideways offset from the road stays level. The point itself follows
        // the slope.
        direction = Vector3(line[i].x - line[i - 1].x, 0.0f, line[i].z - line[i - 1].z).normalized();
        if (left <= piece) {
            // With segments of 100 m and 50 m and 120 m to go, 20 m are left for the second, so
            // the point lies at 20 / 50 = 0.4 of it.
            point = line[i - 1] + (line[i] - line[i - 1]) * (left / piece);
            return;
        }
        left -= piece;
    }
}

// One way out of a junction as seen from one arriving piece. `piece` is an index into the world's
// pieces. The turn depends on the approach, so the same piece gives different exits on different
// boards.
struct Exit {
    size_t piece = 0;
    CityName city = 0;
    Vector3 direction;  // leaving the junction
    float turn = 0.0f;  // degrees, right positive
};

// Holds references to the caller's data and output containers, which must outlive it. Build is to
// be run once per object: colors_ and cityGoals_ are appended to, and a position in them is the
// country or city number less one.
class SignBuilder {
public:
    SignBuilder(const WorldDescription& d, const GeneratedWorld& w, const WorldContent& c,
                std::map<std::string, std::vector<json>>& tiles, std::vector<json>& worldObjects,
                std::map<std::string, std::string>& files)
        : d_(d), w_(w), c_(c), tiles_(tiles), worldObjects_(worldObjects), files_(files) {}

    // The order is needed: Map paints with colors_, Boards searches routes to cityGoals_, and the
    // sign steps ask MapCountryAt, which needs the bounds set by Map. Results go straight into the
    // caller's containers, so when CityImages fails, the map, names and materials added before it
    // remain there.
    bool Build(std::string& error) {
        // Without countries or cities there is nothing to put on a sign, which counts as success
        // with no output.
        if (d_.countries.empty() || d_.cities.empty()) return true;
        for (const CountryDesc& country : d_.countries) colors_.push_back(ParseColor(country.color));
        if (!CityGoals(error)) return false;
        Map();
        Names();
        Materials();
        if (!CityImages(error)) return false;
        Boards();
        LimitSigns();
        Plates();
        Registry();
        return true;
    }

private:
    int CountryOf(float x, float z) const { return CountryAt(d_, x, z); }
    // Country and city numbers start at 1 and 0 means none, so the lookups here subtract 1 and
    // must not be called with 0.
    const std::string& CountryName(int country) const { return d_.countries[static_cast<size_t>(country) - 1].name; }
    Color MapColor(int country) const { return Color(colors_[static_cast<size_t>(country) - 1]); }
    std::string Material(int country) const {
        return std::string(SignPaths::kMaterialFolder) + CountryName(country) + std::string(SignPaths::kMaterialSuffix);
    }
    // One country number has its own set of city images; the others share the common set.
    // CityImages writes both under these same folders.
    std::string CityFolder(int country) const {
        return std::string(country == SignPaths::kSpecialSpriteCountry ? SignPaths::kCitySpriteFolderSpecial
                                                                        : SignPaths::kCitySpriteFolder);
    }
    std::string CitySprite(CityName city, int country) const {
        return CityFolder(country) + "/" + d_.cities[static_cast<size_t>(city) - 1].name;
    }
    // The colour the map shows at a position (its texel's centre country).
    int MapCountryAt(const Vector3& p) const {
        // Finds the texel, then asks for the country at its centre, just as Map does when
        // painting, so a sign near a border agrees with the picture. With x0_ = -2000, x = 1234
        // falls in column 323, whose centre is 1235. Positions off the map use the nearest edge
        // texel.
        const int x = std::clamp(static_cast<int>((p.x - x0_) / kTexel), 0, width_ - 1);
        const int z = std::clamp(static_cast<int>((p.z - z0_) / kTexel), 0, height_ - 1);
        return CountryOf(x0_ + (static_cast<float>(x) + 0.5f) * kTexel, z0_ + (static_cast<float>(z) + 0.5f) * kTexel);
    }

    // Each city's goal for the route search: its nearest road waypoint (first by id among equals).
    bool CityGoals(std::string& error) {
        for (const CityDesc& city : d_.cities) {
            const Vector3 centre(city.position.x, 0.0f, city.position.z);
            const TrafficWaypoint* best = nullptr;
            float bestDistance = std::numeric_limits<float>::max();
            for (const auto& [id, waypoint] : w_.waypointsById) {
                // Distance is measured on the ground plane, while the goal stored below keeps the
                // waypoint's height.
                const Vector3 p = waypoint->position();
                const float distance = Vector3::Distance(Vector3(p.x, 0.0f, p.z), centre);
                if (distance < bestDistance) bestDistance = distance, best = waypoint.get();
            }
            if (!best) {
                error = "signs: the city " + city.name + " has no road";
                return false;
            }
            // Goals are stored in the order of the cities, so cityGoals_[i] belongs to city number
            // i + 1.
            cityGoals_.push_back(best->position());
        }
        return true;
    }

    // Sets the bounds that MapCountryAt reads, then writes the country map as an image, a flat
    // mesh, a material and a world object.
    void Map() {
        float minX = std::numeric_limits<float>::max(), maxX = -minX, minZ = minX, maxZ = -minX, low = minX;
        // Widens the bounds by one point and keeps the lowest height seen. The limits start out
        // reversed, so the first point replaces them all.
        auto cover = [&](float x, float z, float y) {
            minX = std::min(minX, x), maxX = std::max(maxX, x), minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
            low = std::min(low, y);
        };
        for (const CityDesc& city : d_.cities) cover(city.position.x, city.position.z, city.height);
        for (const JunctionDesc& junction : d_.junctions) cover(junction.position.x, junction.position.z, junction.height);
        for (const LocationDesc& location : d_.locations) cover(location.yard.x, location.yard.z, location.yard.y);
        for (const auto& line : w_.centres) {
            for (const Vector3& p : line) cover(p.x, p.z, p.y);
        }
        // The edges are moved outward to tile borders. With a tile size of 1000 and a lowest x of
        // 350, (350 - 2000) / 1000 = -1.65 is floored to -2, so x0_ = -2000.
        x0_ = std::floor((minX - kMapMargin) / d_.tileSize) * d_.tileSize;
        z0_ = std::floor((minZ - kMapMargin) / d_.tileSize) * d_.tileSize;
        const float x1 = std::ceil((maxX + kMapMargin) / d_.tileSize) * d_.tileSize;
        const float z1 = std::ceil((maxZ + kMapMargin) / d_.tileSize) * d_.tileSize;
        width_ = static_cast<int>(std::lround((x1 - x0_) / kTexel));
        height_ = static_cast<int>(std::lround((z1 - z0_) / kTexel));
        // One height for the whole map, below the lowest place or road point, so that it stays
        // under the world.
        const float y = low - kMapDepth;
        std::vector<uint8_t> rgba(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
        for (int row = 0; row < height_; ++row) {
            for (int column = 0; column < width_; ++column) {
                // Sampled at the texel's centre. MapCountryAt repeats this formula, so the two
                // must be changed together.
                const int country = CountryOf(x0_ + (static_cast<float>(column) + 0.5f) * kTexel,
                                              z0_ + (static_cast<float>(row) + 0.5f) * kTexel);
                const Color32 c = colors_[static_cast<size_t>(country) - 1];
                // Row 0 is the lowest z, and the codec takes rows bottom-up, so the image's lower
                // left corner lies at x0_, z0_. The uv of the mesh below depends on this.
                uint8_t* p = &rgba[(static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(column)) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        }
        const std::vector<uint8_t> png = engine::PngCodec::Encode(rgba, width_, height_);
        files_[kMapImage + ".png"] = std::string(png.begin(), png.end());
        files_[kMapMesh + ".asset.json"] = SceneWriter::Dump(json{
            {"type", "Mesh"},
            {"vertices", json::array({V(Vector3(x0_, y, z0_)), V(Vector3(x0_, y, z1)), V(Vector3(x1, y, z1)), V(Vector3(x1, y, z0_))})},
            {"triangles", json::array({0, 1, 2, 0, 2, 3})},
            {"uv", json::array({json::array({0, 0}), json::array({0, 1}), json::array({1, 1}), json::array({1, 0})})}});
        files_[kMapMaterial + ".asset.json"] =
            SceneWriter::Dump(json{{"type", "Material"}, {"shader", kSignShader}, {"textures", json{{"_MainTex", kMapImage}}}});
        // The renderer is disabled, so the map is not drawn, but its collider stays on the map
        // layer, whose mask Registry hands to the sign registry.
        worldObjects_.push_back(json{
            {"name", "Country Map"},
            {"layer", RoadSignRegistry::kMapLayer},
            {"components", json::array({ComponentJson("MeshFilter", json{{"sharedMesh", Asset(kMapMesh)}}),
                                        json{{"type", "MeshRenderer"},
                                             {"enabled", false},
                                             {"fields", json{{"sharedMaterials", json::array({Asset(kMapMaterial)})}}}},
                                        ComponentJson("MeshCollider", json{{"sharedMesh", Asset(kMapMesh)}})})}});
    }

    // The lists keep the description's order, because signs store just a number: entry 0 is number
    // 1. Reordering one side alone would rename the signs.
    void Names() {
        json countries = json::array(), cities = json::array();
        for (const CountryDesc& country : d_.countries) countries.push_back(country.name);
        for (const CityDesc& city : d_.cities) cities.push_back(city.name);
        files_[kNamesAsset + ".asset.json"] = SceneWriter::Dump(
            json{{"type", "SignNameTable"}, {"fields", json{{"countries", countries}, {"cities", cities}}}});
    }

    // The sign materials, the two meshes, the direction-sign prefabs and, per country, the
    // speed-limit variants of the limits the roads use.
    void Materials() {
        files_[kPlateMesh + ".asset.json"] = SceneWriter::Dump(Quad(0.9f, 0.9f, 0.0f));
        files_[kPanelMesh + ".asset.json"] = SceneWriter::Dump(Quad(3.2f, 0.9f, 0.0f));
        // A set, so that many roads with the same limit lead to one variant per country.
        std::set<int> limits;
        // Rounded to whole km/h like SpeedOf, because LimitSigns builds the prefab path from that
        // number and must arrive at a variant written here.
        for (const RoadDesc& road : d_.roads) limits.insert(static_cast<int>(std::lround(road.speedKmh)));
        for (size_t k = 0; k < d_.countries.size(); ++k) {
            const int country = static_cast<int>(k) + 1;
            files_[Material(country) + ".asset.json"] = SceneWriter::Dump(
                json{{"type", "Material"}, {"shader", kSignShader}, {"colors", json{{"_Color", C(MapColor(country))}}}});
            for (int limit : limits) {
                const std::string name = CountryName(country) + std::string(SignPaths::kVariantSeparator) + LimitName(limit);
                json object{{"name", name},
                            {"children",
                             json::array({json{{"name", "Plate"},
                                               {"position", V(Vector3(0.0f, 2.2f, 0.0f))},
                                               {"components", json::array({ComponentJson("MeshFilter", json{{"sharedMesh", Asset(kPlateMesh)}}),
                                                                           ComponentJson("MeshRenderer", json{{"sharedMaterials", json::array({Asset(Material(country))})}})})}},
                                          json{{"name", "Limit"},
                                               {"position", V(Vector3(0.0f, 2.2f, -0.02f))},
                                               {"components", json::array({ComponentJson("TextMesh", json{{"text", std::to_string(limit)},
                                                                                                      {"anchor", "MiddleCenter"},
                                                                                                      {"alignment", "Center"},
                                                                                                      {"fontSize", 64},
                                                                                                      {"characterSize", F(0.02f)},
                                                                                                      {"color", C(Color(0, 0, 0, 1))}})})}}})}};
                files_[VariantPath(country, limit) + ".prefab.json"] = SceneWriter::Dump(json{{"object", object}});
            }
        }
        // Relies on the kinds being numbered without gaps from 0 and on LeftStraightRight being
        // the last; a kind added after it would get no prefab here and no entry in Registry.
        for (int kind = 0; kind <= static_cast<int>(SignDirection::LeftStraightRight); ++kind) {
            const SignDirection k = static_cast<SignDirection>(kind);
            // The prefab's root is the sign itself, so its base path is just the kind's name. The
            // cities stay without sprites.
            files_[kBoardFolder + KindName(k) + ".prefab.json"] =
                SceneWriter::Dump(json{{"object", DirectionSignObject(k, KindName(k), {})}});
        }
    }

    static std::string LimitName(int limit) { return "SpeedLimit" + std::to_string(limit); }
    // The single source of a variant's path: Materials writes the file under it, and LimitSigns
    // refers to it.
    std::string VariantPath(int country, int limit) const {
        return std::string(SignPaths::kPrefabFolder) + CountryName(country) + std::string(SignPaths::kCountrySeparator) +
               CountryName(country) + std::string(SignPaths::kVariantSeparator) + LimitName(limit);
    }

    bool CityImages(std::string& error) {
        std::shared_ptr<engine::Font> font = engine::Font::Load("");
        if (!font) {
            error = "signs: the font " + engine::Font::defaultPath() + " cannot be read";
            return false;
        }
        // The second set of images is needed just when there are enough countries for the special
        // number to occur. The sets differ in folder and background colour.
        const bool special = d_.countries.size() >= static_cast<size_t>(SignPaths::kSpecialSpriteCountry);
        for (const CityDesc& city : d_.cities) {
            files_[std::string(SignPaths::kCitySpriteFolder) + "/" + city.name + ".png"] =
                NameImage(*font, city.name, Color32(22, 92, 52, 255));
            if (special) {
                files_[std::string(SignPaths::kCitySpriteFolderSpecial) + "/" + city.name + ".png"] =
                    NameImage(*font, city.name, Color32(24, 60, 140, 255));
            }
        }
        return true;
    }

    // A sign object's pose beside a travel line: `along` metres from the start or before the end.
    json Placed(const std::string& name, const std::vector<Vector3>& line, float along, bool fromEnd, int lanes,
                Vector3& at) const {
        // `at` is handed back because callers need the final position for the sign's country and
        // for its tile.
        Vector3 direction;
        PointOn(line, along, fromEnd, at, direction);
        // Measured from the centre line: with two lanes of 3.5 m it would be 2 * 3.5 + 2.5 = 9.5 m
        // to the right of the travel direction.
        const float side = static_cast<float>(lanes) * GeneratorSettings{}.laneWidth + kSignSideGap;
        at = at + RightOf(direction) * side;
        return json{{"name", name}, {"position", V(at)}, {"rotation", json::array({0, F(YawOf(direction)), 0})}};
    }

    // The tile follows from where the sign stands and not from its piece, as a piece can cross
    // several tiles.
    void Add(const Vector3& at, json object) { tiles_[TileName(at.x, at.z, d_.tileSize)].push_back(std::move(object)); }

    // The selector of a sign as applied for the map's country at `at`.
    json Selector(const Vector3& at, bool usePrefab, const std::string& prefabPath, const std::string& rendererPath) const {
        // The country and lastColor are written for the same texel, so the stored colour matches
        // the map under the sign.
        const int country = MapCountryAt(at);
        json fields{{"country", country}, {"usePrefab", usePrefab}, {"lastColor", C(MapColor(country))}};
        // Limit signs swap a whole prefab and name its path; city plates keep their object and
        // swap a material on the renderer at `rendererPath`. The argument of the other form is
        // ignored.
        if (usePrefab) {
            fields["prefabPath"] = prefabPath;
            fields["prefabPlaced"] = true;
        } else {
            fields["materialName"] = CountryName(country) + std::string(SignPaths::kMaterialSuffix);
            fields["loadedMaterial"] = Asset(Material(country));
            fields["signRenderer"] = RefTo(rendererPath);
        }
        return ComponentJson("RoadSignCountrySelector", fields);
    }

    // The pieces with an end at each junction, in piece order.
    std::map<std::string, std::vector<size_t>> PiecesAtJunctions() const {
        // Ends that are not junctions are left out, and a piece between two junctions is listed at
        // both. The map is sorted by name, which keeps the output order the same from run to run.
        std::map<std::string, std::vector<size_t>> at;
        for (size_t p = 0; p < w_.pieces.size(); ++p) {
            if (d_.FindJunction(w_.pieces[p].from)) at[w_.pieces[p].from].push_back(p);
            if (d_.FindJunction(w_.pieces[p].to)) at[w_.pieces[p].to].push_back(p);
        }
        return at;
    }

    // From m/s to whole km/h. Rounding makes the exact comparison in LimitSigns meaningful:
    // 22.222221 * 3.6 is a hair off 80 and still gives 80.
    float SpeedOf(size_t piece) const { return std::round(w_.pieces[piece].speed * 3.6f); }

    void LimitSigns() {
        for (const auto& [junction, pieces] : PiecesAtJunctions()) {
            for (size_t p : pieces) {
                // A junction gets limit signs on all its pieces or on none. With limits 80, 80 and
                // 100 each piece finds another that differs; with 80, 80 and 80 none does.
                bool differs = false;
                for (size_t q : pieces) differs = differs || SpeedOf(q) != SpeedOf(p);
                if (!differs) continue;
                const RoadPiece& piece = w_.pieces[p];
                const std::vector<Vector3> line = Travel(piece, w_.centres[p], junction, false);
                // The line leads away from the junction, so drivers meet the sign just after
                // turning in: 20 m along, or 15 m on a piece of 45 m.
                const float along = std::min(kLimitFromJunction, PolylineLength(line) / 3.0f);
                const int limit = static_cast<int>(SpeedOf(p));
                Vector3 at;
                json sign = Placed(LimitName(limit), line, along, false, piece.lanes, at);
                const std::string variant = VariantPath(MapCountryAt(at), limit);
                sign["components"] = json::array({Selector(at, true, variant, "")});
                // The child is the same variant that the selector names as already placed, so the
                // two paths must match.
                sign["children"] = json::array({json{{"prefab", variant}}});
                Add(at, std::move(sign));
            }
        }
    }

    // The nearest city through the piece leaving the junction; 0 when no route leaves along it.
    CityName NearestCityThrough(const std::string& junction, size_t piece) const {
        const std::vector<Vector3> line = Travel(w_.pieces[piece], w_.centres[piece], junction, false);
        Vector3 start, direction;
        // Starts a little way into the piece rather than at the junction, where the route could
        // begin on another piece.
        PointOn(line, std::min(kRouteStart, PolylineLength(line) / 3.0f), false, start, direction);
        // Half a lane to the right is the middle of the innermost lane that leads away from the
        // junction; on the centre line the start could snap to the opposite direction.
        start = start + RightOf(direction) * (0.5f * GeneratorSettings{}.laneWidth);
        PlaceXZ centre;
        d_.FindPlace(junction, centre);
        // Nearest first by the straight distance, which no route undercuts (but for the few
        // metres its ends snap to the lanes): farther cities are not searched once one is found.
        std::vector<size_t> order(d_.cities.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        auto straight = [&](size_t i) { return std::hypot(cityGoals_[i].x - start.x, cityGoals_[i].z - start.z); };
        // A stable sort keeps cities at equal distance in their listed order.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return straight(a) < straight(b); });
        CityName best = 0;
        float bestLength = std::numeric_limits<float>::max();
        for (size_t i : order) {
            // The list is sorted, so the rest is farther still. With a best route of 1200 m the
            // search stops at the first city more than 1250 m away in a straight line.
            if (straight(i) > bestLength + kRouteSnap) break;
            RoutePolyline route;
            if (!c_.Route(start, cityGoals_[i], route) || route.points.size() < 2) continue;
            // The route must leave along the piece, away from the junction.
            const Vector3 next = TrimPolyline(route.points, std::min(30.0f, 0.5f * route.length), 0.0f).front();
            const float before = std::hypot(route.points.front().x - centre.x, route.points.front().z - centre.z);
            const float after = std::hypot(next.x - centre.x, next.z - centre.z);
            if (after <= before) continue;
            // An exact tie goes to the lower city number, so the result does not depend on the
            // search order.
            if (route.length < bestLength || (route.length == bestLength && static_cast<CityName>(i + 1) < best)) {
                bestLength = route.length;
                best = static_cast<CityName>(i + 1);
            }
        }
        return best;
    }

    // The entries of a board for its exits (see the file's header).
    static std::vector<InfoDirectionAndCities> Entries(std::vector<Exit> exits) {
        // From the sharpest left to the sharpest right, the order in which separate entries will
        // hang. `exits` is a copy, so the caller's list is not changed.
        std::sort(exits.begin(), exits.end(), [](const Exit& a, const Exit& b) { return a.turn < b.turn; });
        const Exit* straight = nullptr;
        const Exit* left = nullptr;
        const Exit* right = nullptr;
        int s = 0, l = 0, r = 0;
        for (const Exit& exit : exits) {
            // Exactly 45 degrees either way still counts as straight. The counters tell whether a
            // direction is taken more than once, in which case the pointer alone would hide an
            // exit.
            if (std::fabs(exit.turn) <= kStraightTurn) straight = &exit, ++s;
            else if (exit.turn < 0.0f) left = &exit, ++l;
            else right = &exit, ++r;
        }
        std::vector<InfoDirectionAndCities> entries;
        auto add = [&](SignDirection kind, std::vector<CityName> cities) { entries.push_back({kind, std::move(cities)}); };
        // With no direction taken twice, exits can share one sign of a combined kind, and its
        // cities must follow that kind's arrow order.
        if (s <= 1 && l <= 1 && r <= 1) {
            if (straight && left && right) {
                add(SignDirection::StraightLeftRight, {straight->city, left->city, right->city});
            } else if (left && right) {
                add(SignDirection::LeftRight, {left->city, right->city});
            } else if (straight && left) {
                add(SignDirection::StraightLeft, {straight->city, left->city});
            } else {
                // Straight with right also ends up here and gives two entries, because no kind
                // combines just those two.
                if (straight) add(SignDirection::Straight, {straight->city});
                if (left) add(SignDirection::Left, {left->city});
                if (right) add(SignDirection::Right, {right->city});
            }
            return entries;
        }
        // Some direction has several exits, so each gets its own single-arrow entry. Turns of -90,
        // -50 and 10 give Left, Left and Straight.
        for (const Exit& exit : exits) {
            const SignDirection kind = std::fabs(exit.turn) <= kStraightTurn ? SignDirection::Straight
                                       : exit.turn < 0.0f                    ? SignDirection::Left
                                                                             : SignDirection::Right;
            add(kind, {exit.city});
        }
        return entries;
    }

    void Boards() {
        for (const auto& [junction, pieces] : PiecesAtJunctions()) {
            std::map<size_t, CityName> nearest;
            // The nearest city depends on the leaving piece alone, so it is searched once and
            // shared by the boards of all arriving pieces: four searches at a crossing of four
            // roads instead of twelve.
            for (size_t q : pieces) nearest[q] = NearestCityThrough(junction, q);
            for (size_t p : pieces) {
                const RoadPiece& piece = w_.pieces[p];
                const std::vector<Vector3> line = Travel(piece, w_.centres[p], junction, true);
                Vector3 arrival, approach;
                // Takes the direction of the last segment, in which a driver enters the junction.
                // The point itself is not used.
                PointOn(line, 0.0f, true, arrival, approach);
                std::vector<Exit> exits;
                for (size_t q : pieces) {
                    // Leaves out the way back along the arriving piece and ways on which no city
                    // was found.
                    if (q == p || nearest[q] == 0) continue;
                    Exit exit{q, nearest[q], {}, 0.0f};
                    Vector3 from;
                    PointOn(Travel(w_.pieces[q], w_.centres[q], junction, false), 0.0f, false, from, exit.direction);
                    // The angle between approach and exit, from its parts to the right and
                    // straight ahead. Approaching along (0, 0, 1) and leaving along (1, 0, 0)
                    // gives atan2(1, 0), a right turn of 90 degrees.
                    exit.turn = std::atan2(Vector3::Dot(exit.direction, RightOf(approach)), Vector3::Dot(exit.direction, approach)) *
                                kRadiansToDegrees;
                    exits.push_back(exit);
                }
                // No way on leads to a city, so this approach gets no board.
                if (exits.empty()) continue;
                // Names the junction too, because a piece between two junctions can have a board
                // at either end, and the refs below start with this name.
                const std::string root = "Board " + piece.road + " " + piece.from + "-" + piece.to + " at " + junction;
                Vector3 at;
                json board = Placed(root, line, std::min(kBoardBeforeJunction, PolylineLength(line) / 3.0f), true,
                                    piece.lanes, at);
                const int country = MapCountryAt(at);
                const std::vector<InfoDirectionAndCities> entries = Entries(exits);
                json entryList = json::array(), slots = json::array(), children = json::array();
                for (size_t i = 0; i < entries.size(); ++i) {
                    const std::string slot = "Slot " + std::to_string(i);
                    std::vector<std::string> sprites;
                    json cities = json::array();
                    for (CityName city : entries[i].cityNames) {
                        // The images follow the country the board stands in, not the country of
                        // the city shown.
                        sprites.push_back(CitySprite(city, country));
                        cities.push_back(city);
                    }
                    entryList.push_back(json{{"direction", KindName(entries[i].direction)}, {"cityNames", cities}});
                    // The order of slots must match that of entries, and the path must match the
                    // child's name below.
                    slots.push_back(RefTo(root + "/" + slot));
                    // Spreads the slots evenly around the board's middle, 3.4 m apart: two entries
                    // stand at -1.7 and 1.7, three at -3.4, 0 and 3.4.
                    const float x = (static_cast<float>(i) - 0.5f * static_cast<float>(entries.size() - 1)) * 3.4f;
                    children.push_back(json{{"name", slot},
                                            {"position", V(Vector3(x, 3.5f, 0.0f))},
                                            {"children", json::array({DirectionSignObject(entries[i].direction,
                                                                                          root + "/" + slot + "/" +
                                                                                              KindName(entries[i].direction),
                                                                                          sprites)})}});
                }
                board["components"] = json::array(
                    {ComponentJson("SignBoard", json{{"entries", entryList}, {"country", country}, {"slots", slots}})});
                board["children"] = std::move(children);
                Add(at, std::move(board));
            }
        }
    }

    // The city whose surroundings hold a place; 0 for none.
    CityName CityAround(const std::string& place) const {
        PlaceXZ p;
        // An unknown place counts as lying in no city.
        if (!d_.FindPlace(place, p)) return 0;
        CityName best = 0;
        // Starting at the radius makes the comparison below the limit as well: a place 1200 m away
        // or farther finds no city.
        float bestDistance = kCityRadius;
        for (size_t i = 0; i < d_.cities.size(); ++i) {
            const float distance = std::hypot(d_.cities[i].position.x - p.x, d_.cities[i].position.z - p.z);
            if (distance < bestDistance) bestDistance = distance, best = static_cast<CityName>(i + 1);
        }
        return best;
    }

    void Plates() {
        int index = 0;
        for (size_t p = 0; p < w_.pieces.size(); ++p) {
            const RoadPiece& piece = w_.pieces[p];
            // Looks at both ends in turn, so a piece that links two cities gets a plate for each,
            // on the side of the traffic driving in.
            for (const std::string* end : {&piece.to, &piece.from}) {
                // Compares addresses and not names, so the other end is right even if both ends
                // have the same name.
                const std::string& other = end == &piece.to ? piece.from : piece.to;
                const CityName city = CityAround(*end);
                // A plate marks an entry, so a piece that lies within one city's surroundings gets
                // none.
                if (city == 0 || CityAround(other) == city) continue;
                const std::vector<Vector3> line = Travel(piece, w_.centres[p], *end, true);
                // The counter goes up just for plates that are made and keeps their names apart
                // when several roads enter the same city. The renderer refs below need unique
                // names.
                const std::string root = "City Plate " + d_.cities[static_cast<size_t>(city) - 1].name + " " + std::to_string(index++);
                Vector3 at;
                json plate = Placed(root, line, std::min(kPlateBeforeEnd, PolylineLength(line) / 3.0f), true, piece.lanes, at);
                const int country = MapCountryAt(at);
                plate["components"] = json::array({ComponentJson(
                    "CityNamePlate", json{{"city", city}, {"country", country}, {"plateRenderer", RefTo(root + "/Name")}})});
                // The name hangs 2 cm before the panel on the drivers' side; at equal depth the
                // two surfaces would flicker.
                plate["children"] = json::array(
                    {json{{"name", "Name"},
                          {"position", V(Vector3(0.0f, 2.5f, -0.02f))},
                          {"components", json::array({ComponentJson("SpriteRenderer", json{{"sprite", Asset(CitySprite(city, country))}})})}},
                     json{{"name", "Panel"},
                          {"position", V(Vector3(0.0f, 2.5f, 0.0f))},
                          {"components", json::array({ComponentJson("MeshFilter", json{{"sharedMesh", Asset(kPanelMesh)}}),
                                                      ComponentJson("MeshRenderer", json{{"sharedMaterials", json::array({Asset(Material(country))})}}),
                                                      Selector(at, false, "", root + "/Panel")})}}});
                Add(at, std::move(plate));
            }
        }
    }

    void Registry() {
        json countries = json::array();
        for (size_t k = 0; k < d_.countries.size(); ++k) {
            const int country = static_cast<int>(k) + 1;
            countries.push_back(json{{"country", country}, {"materialName", CountryName(country)}, {"mapColor", C(MapColor(country))}});
        }
        json signs = json::array();
        for (int kind = 0; kind <= static_cast<int>(SignDirection::LeftStraightRight); ++kind) {
            // Listed in the order of the enum, so a kind's number is its index here.
            signs.push_back(Asset(kBoardFolder + KindName(static_cast<SignDirection>(kind))));
        }
        // The layer is given as a bit mask, while the Country Map object carries the plain number:
        // layer 9 would be 512 here.
        worldObjects_.push_back(json{
            {"name", "Road Signs"},
            {"components", json::array({ComponentJson("RoadSignRegistry", json{{"countries", countries},
                                                                           {"mapLayer", 1 << RoadSignRegistry::kMapLayer},
                                                                           {"names", Asset(kNamesAsset)},
                                                                           {"directionSigns", signs}})})}});
    }

    const WorldDescription& d_;
    const GeneratedWorld& w_;
    const WorldContent& c_;
    std::map<std::string, std::vector<json>>& tiles_;
    std::vector<json>& worldObjects_;
    std::map<std::string, std::string>& files_;
    // One colour per country, filled at the start of Build.
    std::vector<Color32> colors_;
    std::vector<Vector3> cityGoals_;
    // The map's lower corner in metres and, below, its size in texels. They hold placeholder
    // values until Map has run.
    float x0_ = 0.0f, z0_ = 0.0f;
    int width_ = 1, height_ = 1;
};

}  // namespace

// Gives a country as its position in the list plus 1, or 0 when there are no cities or the nearest
// one names a country that is not listed. Borders therefore lie halfway between neighbouring
// cities of different countries.
int CountryAt(const WorldDescription& description, float x, float z) {
    const CityDesc* nearest = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const CityDesc& city : description.cities) {
        const float dx = city.position.x - x, dz = city.position.z - z;
        // Squared distances are enough, as they are just compared with each other, and this runs
        // for every texel of the map.
        const float d = dx * dx + dz * dz;
        // Strictly smaller, so at equal distance the city listed first wins.
        if (d < best) best = d, nearest = &city;
    }
    if (!nearest) return 0;
    for (size_t k = 0; k < description.countries.size(); ++k) {
        if (description.countries[k].name == nearest->country) return static_cast<int>(k) + 1;
    }
    return 0;
}

// Adds to the three containers and does not clear them. A file already stored under the same path
// is replaced, while sign and world objects are appended.
bool AddSigns(const WorldDescription& description, const GeneratedWorld& world, const WorldContent& content,
              std::map<std::string, std::vector<json>>& tileExtras, std::vector<json>& worldObjects,
              std::map<std::string, std::string>& files, std::string& error) {
    return SignBuilder(description, world, content, tileExtras, worldObjects, files).Build(error);
}

}  // namespace longhaul::worldgen
