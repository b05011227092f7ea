/*
 * Groups mesh pieces by material, and for the LOD path by level as well, then bakes one child
 * object per group. Both combine methods walk the mesh filters, give a usable piece a matrix into
 * the result's space, collect it with Add and build children with MakeChild. Nothing is kept
 * between calls, and the source objects are neither changed nor removed.
 */
#include "game/environment/MeshCombiner.h"

#include <algorithm>
#include <cctype>

#include "game/career/GameServices.h"
#include "game/vehicle/TruckSpawner.h"
#include "platform/assets/Material.h"
#include "platform/input/Input.h"
#include "platform/render/LODGroup.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace longhaul {

// Only the last character counts, and the digit need not follow the marker directly: "Door_LOD1"
// gives 1, "Door_LOD12" gives 2, "Door_LOD1 copy" gives -2. A name that holds the marker is not
// empty, so back() has a character to read.
int MeshCombiner::LevelOfMeshName(std::string_view meshName) {
    if (meshName.find(kLevelMarker) == std::string_view::npos) return -1;
    const char last = meshName.back();
    return std::isdigit(static_cast<unsigned char>(last)) ? last - '0' : -2;
}

// Halves per level: 0.5, 0.25 and 0.125 for levels 0, 1 and 2. The cap at 20 keeps the shift
// within an int; a negative level must not be passed.
float MeshCombiner::DefaultHeight(int level) { return 0.5f / float(1 << std::min(level, 20)); }

void MeshCombiner::Add(MaterialMap& map, const Ref<Material>& material, const CombineInstance& piece) {
    auto found = std::find_if(map.begin(), map.end(), [&](const MaterialPieces& m) { return m.material == material; });
    if (found == map.end()) {
        map.push_back({material, {}});
        // push_back may move the storage and invalidate the old iterators, so the new entry is
        // fetched afresh.
        found = map.end() - 1;
    }
    found->pieces.push_back(piece);
}

Ref<GameObject> MeshCombiner::MakeChild(const Ref<Transform>& parent, const std::string& name,
                                        const MaterialPieces& entry) {
    Ref<GameObject> child = GameObject::Create(name);
    Ref<MeshFilter> filter = child->AddComponent<MeshFilter>();
    Ref<MeshRenderer> renderer = child->AddComponent<MeshRenderer>();
    child->transform()->SetParent(parent, true);
    // Zeroed after parenting, so that the child's space lines up with the parent's, in which the
    // piece matrices are expressed.
    child->transform()->SetLocalPosition(Vector3::zero);
    child->transform()->SetLocalRotation(Quaternion::identity);
    Ref<Mesh> mesh = Object::Create<Mesh>();
    mesh->SetName(name);
    // The first flag merges the pieces into one submesh, which lets a single material cover them;
    // the second applies the piece matrices.
    mesh->CombineMeshes(entry.pieces, true, true);
    mesh->RecalculateBounds();
    mesh->RecalculateNormals();
    filter->SetSharedMesh(mesh);
    renderer->SetSharedMaterial(entry.material);
    return child;
}

Ref<GameObject> MeshCombiner::CombineWithLods(const Ref<GameObject>& root, int defaultLevelCount) const {
    if (!root) return {};
    const Ref<LODGroup> group = root->GetComponent<LODGroup>();
    const int levels = std::max(group ? group->lodCount() : defaultLevelCount, 1);
    std::vector<MaterialMap> maps(static_cast<size_t>(levels));
    const Matrix4x4 toRoot = root->transform()->worldToLocalMatrix();

    for (const Ref<MeshFilter>& filter : root->GetComponentsInChildren<MeshFilter>()) {
        if (!filter->gameObject()->CompareTag(kIncludeTag)) continue;
        const Ref<Mesh> mesh = filter->sharedMesh();
        const Ref<Renderer> renderer = filter->GetComponent<Renderer>();
        const Ref<Material> material = renderer ? renderer->sharedMaterial() : Ref<Material>();
        if (!mesh || !material) continue;
        CombineInstance piece;
        piece.mesh = mesh;
        piece.transform = toRoot * filter->transform()->localToWorldMatrix();
        // The level is read from the mesh's own name, never from the object's.
        const int level = LevelOfMeshName(mesh->name());
        // With 3 levels, level 1 goes to maps[1] and level 3 is dropped. A level of -2 matches
        // neither branch, so that piece is dropped too.
        if (level >= 0) {
            if (level < levels) Add(maps[size_t(level)], material, piece);
        } else if (level == -1) {
            for (MaterialMap& map : maps) Add(map, material, piece);
        }
    }

    Ref<GameObject> result = GameObject::Create(std::string(kLodResultName));
    result->transform()->SetPositionAndRotation(root->transform()->position(), root->transform()->rotation());
    Ref<LODGroup> resultGroup = result->AddComponent<LODGroup>();
    std::vector<LOD> lods;
    const std::vector<LOD> rootLods = group ? group->GetLODs() : std::vector<LOD>();
    for (int level = 0; level < levels; ++level) {
        std::vector<Ref<Renderer>> renderers;
        for (const MaterialPieces& entry : maps[size_t(level)]) {
            const std::string name = entry.material->name() + std::string(kLevelSeparator) + std::to_string(level);
            renderers.push_back(MakeChild(result->transform(), name, entry)->GetComponent<Renderer>());
        }
        // The default also serves a group that has no levels: rootLods is then empty and level 0
        // gets 0.5. A level without pieces still gets its entry, which keeps list positions equal
        // to level numbers.
        const float height = size_t(level) < rootLods.size() ? rootLods[size_t(level)].screenRelativeTransitionHeight
                                                            : DefaultHeight(level);
        lods.emplace_back(height, std::move(renderers));
    }
    resultGroup->SetLODs(std::move(lods));
    return result;
}

// The result stays at the origin, so world matrices put the merged geometry where the pieces
// stood. No tag is asked for here, and an object listed along with its ancestor adds its pieces
// twice.
Ref<GameObject> MeshCombiner::CombineByMaterial(const std::vector<Ref<GameObject>>& objects) const {
    MaterialMap map;
    for (const Ref<GameObject>& object : objects) {
        if (!object) continue;
        for (const Ref<MeshFilter>& filter : object->GetComponentsInChildren<MeshFilter>()) {
            const Ref<Mesh> mesh = filter->sharedMesh();
            const Ref<Renderer> renderer = filter->GetComponent<Renderer>();
            const Ref<Material> material = renderer ? renderer->sharedMaterial() : Ref<Material>();
            if (!mesh || !material) continue;
            CombineInstance piece;
            piece.mesh = mesh;
            piece.transform = filter->transform()->localToWorldMatrix();
            Add(map, material, piece);
        }
    }
    Ref<GameObject> result = GameObject::Create(std::string(kMaterialResultName));
    for (const MaterialPieces& entry : map) MakeChild(result->transform(), entry.material->name(), entry);
    return result;
}

void LodRebuildKey::Update() {
    if (Input::GetKeyDown(KeyCode::F4) && target) GameServices::GetTruckSpawner().BuildLods(target);
}

ENGINE_REFLECT_DEFINE(LodRebuildKey, "LodRebuildKey", Base<MonoBehaviour>(), Field("target", &LodRebuildKey::target));

}  // namespace longhaul
