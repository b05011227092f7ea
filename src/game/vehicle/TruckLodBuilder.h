#pragma once
// Merges the driving truck's tagged body meshes into one mesh per material and level of detail
// (a GameServices service, slot 6), under a LOD root that carries the LODGroup.
//
// A renderer's object name picks its levels: when the three characters before its last one are
// the level marker (any case), the last character is the level and the renderer joins that level
// only (levels other than 0 and 1: none); any other name, and a name shorter than four
// characters, joins both levels.
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"

namespace engine {
class Material;
class MeshRenderer;
class Renderer;
}  // namespace engine

namespace longhaul {

class TruckLodBuilder {
public:
    static constexpr std::string_view kMergeableTag = "MergeMesh";
    static constexpr std::string_view kLevelMarker = "lod";
    static constexpr std::string_view kLodRootName = "LODs";
    static constexpr std::string_view kCombinedPrefix = "Combined_";
    static constexpr std::string_view kCombinedSeparator = "_LOD";
    static constexpr int kLevelCount = 2;
    static constexpr float kLevel0Height = 0.1f;
    static constexpr float kLevel1Height = 0.004f;

    // One material's renderers of one level.
    struct Group {
        Ref<Material> material;
        int level = 0;
        std::vector<Ref<MeshRenderer>> members;
    };

    // The whole merge; a model without tagged renderers gets an empty LOD root.
    void BuildLods(const Ref<GameObject>& model) const;

    // Every active, enabled mesh renderer under the model on a tagged object, ordered by its
    // material's name (equal names keep their hierarchy order).
    std::vector<Ref<MeshRenderer>> GetRenderers(const Ref<GameObject>& model) const;
    // Two groups (levels 0 and 1) per run of one material name, each renderer in the groups
    // its name picks.
    std::vector<Group> GroupByMaterial(const std::vector<Ref<MeshRenderer>>& renderers, int levels = kLevelCount) const;
    // The level a name picks: 0..9 for the marker form, -1 for both levels, -2 for the marker
    // followed by something other than a digit.
    static int LevelOfName(std::string_view name);
    // The group's members combined into one mesh on a new object under the LOD root (one combine
    // entry per sub-mesh of each member's shared mesh, carried into the new object's space).
    Ref<Renderer> CombineGroup(const Group& group, const Ref<Transform>& lodRoot) const;
    void SetLods(const Ref<GameObject>& lodRoot, std::vector<Ref<Renderer>> level0,
                 std::vector<Ref<Renderer>> level1) const;
    // Destroys the objects of the merged renderers at once, then unloads unused assets.
    void DestroyOriginals(const std::vector<Group>& groups) const;

    static std::string CombinedName(const Group& group);
};

}  // namespace longhaul
