#pragma once
// A content tool that merges many small meshes into one mesh per material: keeping the model's
// levels of detail (pieces sorted into levels by their mesh names), or without levels over several
// objects. LodRebuildKey is the developer key that has the truck spawner rebuild a model's levels.
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/assets/Mesh.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Material;
}  // namespace engine

namespace longhaul {

class MeshCombiner {
public:
    // Only pieces on objects with this tag are merged with their levels.
    static constexpr std::string_view kIncludeTag = "MergeMesh";
    // A mesh name holding this text belongs to one level: the digit its name ends with.
    static constexpr std::string_view kLevelMarker = "_LOD";
    static constexpr std::string_view kLodResultName = "CombinedLODs";
    static constexpr std::string_view kMaterialResultName = "CombinedByMaterial";
    static constexpr std::string_view kLevelSeparator = "_LOD";

    // One material's pieces, in the order they were found.
    struct MaterialPieces {
        Ref<Material> material;
        std::vector<CombineInstance> pieces;
    };
    using MaterialMap = std::vector<MaterialPieces>;

    // The tagged pieces under `root` merged per level and material into a new object placed at
    // the root's pose, with an LODGroup of max(the root group's level count, or the default count
    // without a group, 1) levels and the root group's transition heights. Pieces without a mesh
    // or a material are skipped; a marked piece whose level is not below the count is dropped.
    Ref<GameObject> CombineWithLods(const Ref<GameObject>& root, int defaultLevelCount) const;
    // Every piece under the objects merged into one child per material of a new object.
    Ref<GameObject> CombineByMaterial(const std::vector<Ref<GameObject>>& objects) const;

    // The level a mesh name gives: the digit it ends with when it holds the marker; -1 for a
    // name without the marker (every level), -2 for a marked name that does not end with a digit.
    static int LevelOfMeshName(std::string_view meshName);
    // The transition height of level `level` of `count` for a root without a group.
    static float DefaultHeight(int level);

private:
    static void Add(MaterialMap& map, const Ref<Material>& material, const CombineInstance& piece);
    static Ref<GameObject> MakeChild(const Ref<Transform>& parent, const std::string& name, const MaterialPieces& entry);
};

// F4 rebuilds the target model's levels of detail through the truck spawner.
class LodRebuildKey : public MonoBehaviour {
public:
    Ref<GameObject> target;

    void Update() override;
};

ENGINE_REFLECT_DECLARE(LodRebuildKey);

}  // namespace longhaul
