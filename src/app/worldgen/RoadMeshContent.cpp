#include "app/worldgen/RoadMeshContent.h"

#include <algorithm>
#include <cmath>

#include "app/worldgen/SceneWriter.h"
#include "app/worldgen/WorldContent.h"
#include "app/worldgen/WorldLayout.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/RoadArea.h"
#include "game/world/RoadGraph.h"
#include "game/world/RoadSurface.h"
#include "platform/assets/Material.h"
#include "platform/assets/Resources.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace longhaul::worldgen {

namespace {

using json = nlohmann::json;

// Heights over the ground (m): yards under roads under junctions, so each covers the one below
// where they overlap.
constexpr float kYardLift = 0.01f;
constexpr float kRoadLift = 0.03f;
constexpr float kJunctionLift = 0.05f;
// Paved edge beside the outer lanes (m).
constexpr float kEdge = 1.0f;
constexpr int kDiscSides = 32;
constexpr float kSectionOverlap = 5.0f;
constexpr float kEndOverlap = 1.0f;
constexpr float kTwoPi = 6.2831853f;

json F(float x) { return ShortFloat(x); }

// The surface's mesh is made here too (its Awake saw no points yet), so that the area's
// renderer has its box in the tool as in the game.
void AddSurface(GameObject& object, std::vector<Vector3> points, float width, const Ref<Material>& material) {
    Ref<MeshFilter> filter = object.AddComponent<MeshFilter>();
    Ref<RoadSurface> surface = object.AddComponent<RoadSurface>();
    surface->points = std::move(points);
    surface->width = width;
    filter->SetMesh(surface->BuildMesh());
    Ref<MeshRenderer> renderer = object.AddComponent<MeshRenderer>();
    renderer->SetSharedMaterials({material});
}

}  // namespace

bool AddRoadSurfaces(const WorldDescription& d, const GeneratorSettings& s, GeneratedWorld& w, std::string& error) {
    const Ref<Material> material = Resources::Load<Material>(kRoadMaterial);
    if (!material) {
        error = std::string("no road material '") + kRoadMaterial + "' in the content pack";
        return false;
    }
    w.assetPaths[material.get()] = kRoadMaterial;

    // Road areas follow the pieces in order, a long piece's sections one after the other.
    size_t next = 0;
    std::map<std::string, int> widest;
    for (size_t p = 0; p < w.pieces.size() && p < w.centres.size(); ++p) {
        const RoadPiece& piece = w.pieces[p];
        widest[piece.from] = std::max(widest[piece.from], piece.lanes);
        widest[piece.to] = std::max(widest[piece.to], piece.lanes);
        const std::vector<Vector3>& centre = w.centres[p];
        const float length = PolylineLength(centre);
        const int sections =
            d.sectionLength > 0.0f ? std::max(1, static_cast<int>(std::ceil(length / d.sectionLength))) : 1;
        const std::string name = "Road " + piece.road + "/" + piece.from + "-" + piece.to;
        for (int section = 0; section < sections; ++section, ++next) {
            const std::string expected = sections == 1 ? name : name + "/s" + std::to_string(section);
            if (next >= w.roads.size() || w.roads[next]->gameObject()->name() != expected) {
                error = "the road area " + expected + " is missing";
                return false;
            }
            // Sections overlap a little: their lanes are cut by their own lengths, which differ
            // from the centre line's in bends.
            const float start =
                std::max(0.0f, length * static_cast<float>(section) / static_cast<float>(sections) - kSectionOverlap);
            const float end =
                std::min(length, length * static_cast<float>(section + 1) / static_cast<float>(sections) + kSectionOverlap);
            std::vector<Vector3> stretch = sections == 1 ? centre : TrimPolyline(centre, start, length - end);
            // A piece's ends reach a little past its lanes' first and last waypoints (under the
            // junction's disc where one is).
            if (stretch.size() >= 2) {
                if (section == 0) stretch.front() += (stretch[0] - stretch[1]).normalized() * kEndOverlap;
                if (section == sections - 1) {
                    const size_t n = stretch.size();
                    stretch.back() += (stretch[n - 1] - stretch[n - 2]).normalized() * kEndOverlap;
                }
            }
            GameObject& object = *w.roads[next]->gameObject();
            std::vector<Vector3> points;
            for (const Vector3& point : stretch) {
                points.push_back(object.transform()->InverseTransformPoint(point) + Vector3(0.0f, kRoadLift, 0.0f));
            }
            AddSurface(object, std::move(points), 2.0f * (s.laneWidth * static_cast<float>(piece.lanes) + kEdge),
                       material);
        }
    }
    for (const Ref<JunctionArea>& area : w.junctions) {
        GameObject& object = *area->gameObject();
        const std::string place = object.name().substr(std::string("Junction ").size());
        const float r = area->graphNode ? area->graphNode->radius : 0.0f;
        const float half = s.laneWidth * static_cast<float>(widest[place]) + kEdge;
        // Round the corners of the road ends, within the ground square.
        const float radius = std::min(std::sqrt(r * r + half * half) + 0.5f, r + kJunctionGroundMargin);
        std::vector<Vector3> outline;
        for (int i = 0; i < kDiscSides; ++i) {
            const float angle = kTwoPi * static_cast<float>(i) / static_cast<float>(kDiscSides);
            outline.emplace_back(radius * std::sin(angle), kJunctionLift, radius * std::cos(angle));
        }
        AddSurface(object, std::move(outline), 0.0f, material);
    }
    return true;
}

void AddYardSurface(const LocationDesc& location, json& yardObject) {
    const float x = 0.5f * location.yardSize.x;
    const float z = 0.5f * location.yardSize.z;
    json outline = json::array();
    for (const auto& [cx, cz] : {std::pair{-x, -z}, std::pair{-x, z}, std::pair{x, z}, std::pair{x, -z}}) {
        outline.push_back(json::array({F(cx), F(kYardLift), F(cz)}));
    }
    json& components = yardObject["components"];
    components.push_back(json{{"type", "MeshFilter"}});
    components.push_back(json{{"type", "RoadSurface"}, {"fields", json{{"points", std::move(outline)}, {"width", 0}}}});
    components.push_back(json{{"type", "MeshRenderer"},
                              {"fields", json{{"sharedMaterials", json::array({json{{"asset", kRoadMaterial}}})}}}});
}

}  // namespace longhaul::worldgen
