/*
 * Replaces a truck's many part meshes with a few combined ones, in a fixed order of steps run by
 * BuildLods. Renderers are collected and sorted by material name, cut into groups that rely on
 * that sorting, and combined group by group under a new root. The source objects must survive
 * until the combining is done, since their meshes and matrices are read there. The builder itself
 * holds no state; the group list carries the work from step to step.
 */
#include "game/vehicle/TruckLodBuilder.h"

#include <algorithm>
#include <cctype>

#include "game/vehicle/TruckPartsView.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Resources.h"
#include "platform/render/LODGroup.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace longhaul {
namespace {

// A missing material counts as an empty name, so such renderers sort first and share one run.
std::string MaterialName(const Ref<Renderer>& renderer) {
    Ref<Material> material = renderer->sharedMaterial();
    return material ? material->name() : std::string();
}

}  // namespace

int TruckLodBuilder::LevelOfName(std::string_view name) {
    const size_t marker = kLevelMarker.size();
    if (name.size() < marker + 1) return -1;
    // Takes the three characters before the last: "door_LOD1" gives "LOD" and level 1.
    // "door_lod10" gives "od1", which is no marker, so it returns -1 and joins both levels.
    const std::string_view before = name.substr(name.size() - 1 - marker, marker);
    for (size_t i = 0; i < marker; ++i) {
        if (std::tolower(static_cast<unsigned char>(before[i])) != kLevelMarker[i]) return -1;
    }
    const char last = name.back();
    return std::isdigit(static_cast<unsigned char>(last)) ? last - '0' : -2;
}

std::string TruckLodBuilder::CombinedName(const Group& group) {
    return std::string(kCombinedPrefix) + (group.material ? group.material->name() : std::string()) +
           std::string(kCombinedSeparator) + std::to_string(group.level);
}

std::vector<Ref<MeshRenderer>> TruckLodBuilder::GetRenderers(const Ref<GameObject>& model) const {
    std::vector<Ref<MeshRenderer>> renderers;
    for (const Ref<MeshRenderer>& renderer : model->GetComponentsInChildren<MeshRenderer>(false)) {
        if (renderer->enabled() && renderer->gameObject()->CompareTag(kMergeableTag)) renderers.push_back(renderer);
    }
    // GroupByMaterial compares neighbours only, so equal names must be adjacent or one material
    // would be split over several runs.
    std::stable_sort(renderers.begin(), renderers.end(), [](const Ref<MeshRenderer>& a, const Ref<MeshRenderer>& b) {
        return MaterialName(a) < MaterialName(b);
    });
    return renderers;
}

std::vector<TruckLodBuilder::Group> TruckLodBuilder::GroupByMaterial(const std::vector<Ref<MeshRenderer>>& renderers,
                                                                     int levels) const {
    std::vector<Group> groups;
    std::string previous;
    for (const Ref<MeshRenderer>& renderer : renderers) {
        const std::string name = MaterialName(renderer);
        // The empty check is needed for a first renderer with an empty material name, which equals
        // the initial value of previous. Each run appends one group per level, using its first
        // renderer's material for all of them.
        if (groups.empty() || name != previous) {
            for (int level = 0; level < levels; ++level) groups.push_back(Group{renderer->sharedMaterial(), level, {}});
            previous = name;
        }
        // The current run is the last block of groups: with two materials and two levels there are
        // 4, so the second starts at index 2. The pointer is taken anew for each renderer because
        // push_back may move the groups. levels must be at least 1.
        Group* first = &groups[groups.size() - size_t(levels)];
        const int level = LevelOfName(renderer->gameObject()->name());
        if (level == -1) {
            for (int i = 0; i < levels; ++i) first[i].members.push_back(renderer);
        } else if (level >= 0 && level < levels) {
            first[level].members.push_back(renderer);
        }
    }
    return groups;
}

Ref<Renderer> TruckLodBuilder::CombineGroup(const Group& group, const Ref<Transform>& lodRoot) const {
    Ref<GameObject> object = GameObject::Create(CombinedName(group));
    object->transform()->SetPositionAndRotation(lodRoot->position(), lodRoot->rotation());
    Ref<MeshFilter> filter = object->AddComponent<MeshFilter>();
    Ref<MeshRenderer> renderer = object->AddComponent<MeshRenderer>();

    // Each member's vertices go from its own space to the world and then into the new object's.
    // The object already stands at the root's pose, so a part 2 m ahead of an unscaled root lands
    // at z = 2.
    const Matrix4x4 toCombined = object->transform()->worldToLocalMatrix();
    std::vector<CombineInstance> entries;
    for (const Ref<MeshRenderer>& member : group.members) {
        Ref<MeshFilter> source = member->GetComponent<MeshFilter>();
        Ref<Mesh> mesh = source ? source->sharedMesh() : nullptr;
        if (!mesh) continue;
        const Matrix4x4 matrix = toCombined * member->transform()->localToWorldMatrix();
        for (int sub = 0; sub < mesh->subMeshCount(); ++sub) entries.push_back(CombineInstance{mesh, sub, matrix});
    }
    Ref<Mesh> combined = Object::Create<Mesh>();
    combined->SetName(object->name());
    // Merges all entries into a single sub-mesh and applies their matrices, so the one material
    // set below covers everything.
    combined->CombineMeshes(entries, true, true);
    filter->SetMesh(combined);
    renderer->SetSharedMaterial(group.material);
    // Parented last and with the world pose kept, so the placement the matrices were computed for
    // still holds.
    object->transform()->SetParent(lodRoot, true);
    return renderer;
}

void TruckLodBuilder::SetLods(const Ref<GameObject>& lodRoot, std::vector<Ref<Renderer>> level0,
                              std::vector<Ref<Renderer>> level1) const {
    Ref<LODGroup> lods = lodRoot->AddComponent<LODGroup>();
    // The heights are fractions of the screen: level 0 shows down to 10 %, level 1 down to 0.4 %,
    // and below that the truck is culled. The bounds come from these renderers, so they are
    // recalculated afterwards.
    lods->SetLODs({LOD(kLevel0Height, std::move(level0)), LOD(kLevel1Height, std::move(level1))});
    lods->RecalculateBounds();
}

void TruckLodBuilder::DestroyOriginals(const std::vector<Group>& groups) const {
    for (const Group& group : groups) {
        for (const Ref<MeshRenderer>& member : group.members) {
            // A renderer in both levels is met twice; its object goes the first time.
            if (member && member->gameObject()) Object::DestroyImmediate(member->gameObject());
        }
    }
    // Comes after the loop, when the destroyed objects no longer hold on to their meshes.
    Resources::UnloadUnusedAssets();
}

void TruckLodBuilder::BuildLods(const Ref<GameObject>& model) const {
    if (!model) return;
    // Collected before the LOD root exists, so the combined renderers cannot end up among their
    // own sources.
    const std::vector<Group> groups = GroupByMaterial(GetRenderers(model));

    Ref<GameObject> lodRoot = GameObject::Create(std::string(kLodRootName));
    lodRoot->transform()->SetParent(model->transform(), false);
    lodRoot->transform()->SetLocalPosition(Vector3::zero);
    lodRoot->transform()->SetLocalRotation(Quaternion::identity);
    lodRoot->transform()->SetLocalScale(Vector3::one);

    std::vector<Ref<Renderer>> levels[kLevelCount];
    // group.level stays within the array because GroupByMaterial ran with its default of
    // kLevelCount levels.
    for (const Group& group : groups) levels[group.level].push_back(CombineGroup(group, lodRoot->transform()));
    SetLods(lodRoot, std::move(levels[0]), std::move(levels[1]));

    // A model without a parts view has no auxiliary components to drop.
    if (Ref<TruckPartsView> view = model->GetComponent<TruckPartsView>()) view->DestroyAuxiliaryComponents();
    DestroyOriginals(groups);
}

}  // namespace longhaul
