/*
 * Merges a content-pack prefab into fewer meshes and writes the result back as prefab and mesh
 * documents. RunCombineTool reads the source twice: as a loaded object, which is instantiated and
 * given to the combiner, and as raw JSON, which tells the pack path behind each material.
 * WriteCombinedPrefab then turns the combined object into JSON values without touching the disk,
 * and folders and files are created after it has succeeded. A reported failure leaves its reason
 * in `error`.
 */
#include "app/worldgen/MeshCombineTool.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/worldgen/SceneWriter.h"
#include "game/environment/MeshCombiner.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Resources.h"
#include "platform/render/LODGroup.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"

namespace longhaul::worldgen {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

json Triple(const Vector3& v) { return json::array({v.x, v.y, v.z}); }

// Every material path named in the prefab file's renderers, by the loaded material's name.
void CollectMaterialPaths(const json& node, std::map<std::string, std::string>& out) {
    // Walks the whole document, since renderers can sit at any depth below children and
    // components.
    if (node.is_object()) {
        for (const auto& [key, value] : node.items()) {
            if (key == "sharedMaterials" && value.is_array()) {
                for (const json& entry : value) {
                    if (!entry.is_object() || !entry.contains("asset") || !entry.at("asset").is_string()) continue;
                    const std::string path = entry.at("asset").get<std::string>();
                    // Keyed by the loaded material's name and not by its path, because
                    // WriteCombinedPrefab has just the material objects of the merged pieces to
                    // look up. A path that loads nothing adds no entry.
                    if (const Ref<Material> material = Resources::Load<Material>(path)) out[material->name()] = path;
                }
            } else {
                CollectMaterialPaths(value, out);
            }
        }
    } else if (node.is_array()) {
        for (const json& entry : node) CollectMaterialPaths(entry, out);
    }
}

// Judges the text alone, so the folder need not exist yet. 'world/merged' passes, while an empty
// name, one with a backslash and 'a/../b' are refused. The test for '..' is made per path part, so
// a folder called 'a..b' is still allowed.
bool IsPackFolder(const std::string& folder) {
    if (folder.empty() || folder.find('\\') != std::string::npos || folder.find('\0') != std::string::npos) return false;
    const fs::path path(folder);
    if (path.is_absolute() || path.has_root_name()) return false;
    for (const fs::path& part : path) {
        if (part == "..") return false;
    }
    return true;
}

}  // namespace

std::string FileNameOf(const std::string& name) {
    std::string out;
    // isalnum needs a value in the unsigned char range, so the bytes of non-ASCII letters, which
    // can be negative as char, are cast first. 'Tree (1)' becomes 'Tree__1_'.
    for (const char c : name) out += std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ? c : '_';
    // An empty name must still give a usable file name.
    return out.empty() ? std::string("_") : out;
}

// The direct children of `combined` are taken as the merged pieces: a mesh entry and a child
// object come from each. `prefab` is assigned at the very end, so it is unchanged on false,
// whereas `meshes` may already hold the pieces handled before the error.
bool WriteCombinedPrefab(const Ref<GameObject>& combined, const std::string& meshFolder,
                         const std::map<std::string, std::string>& materialPaths, json& prefab,
                         std::map<std::string, json>& meshes, std::string& error) {
    const Ref<Transform> root = combined->transform();
    json object;
    object["name"] = combined->name();
    object["position"] = Triple(root->position());
    object["rotation"] = Triple(root->eulerAngles());
    json children = json::array();
    for (int i = 0; i < root->childCount(); ++i) {
        const Ref<GameObject> child = root->GetChild(i)->gameObject();
        const Ref<MeshFilter> filter = child->GetComponent<MeshFilter>();
        const Ref<MeshRenderer> renderer = child->GetComponent<MeshRenderer>();
        const Ref<Mesh> mesh = filter ? filter->sharedMesh() : Ref<Mesh>();
        const Ref<Material> material = renderer ? renderer->sharedMaterial() : Ref<Material>();
        if (!mesh || !material) continue;
        const auto path = materialPaths.find(material->name());
        if (path == materialPaths.end()) {
            error = "the material '" + material->name() + "' has no file in the content pack";
            return false;
        }
        // Used twice, as the key in `meshes`, from which RunCombineTool makes the file name, and
        // as the end of the asset path in the MeshFilter below. Both must stay equal or the prefab
        // points to a mesh that is not there. Object 'Barn' with child 'Wood 1' gives
        // 'Barn_Wood_1'.
        const std::string file = FileNameOf(combined->name() + "_" + child->name());
        json vertices = json::array();
        for (const Vector3& v : mesh->vertices()) vertices.push_back(Triple(v));
        // Submesh 0 is the one written, matching the single shared material looked up for the
        // piece.
        meshes[file] = json{{"type", "Mesh"}, {"vertices", std::move(vertices)}, {"triangles", mesh->GetTriangles(0)}};
        children.push_back(json{
            {"name", child->name()},
            {"components",
             json::array({json{{"type", "MeshFilter"},
                               {"fields", {{"sharedMesh", {{"asset", meshFolder + "/" + file}}}}}},
                          json{{"type", "MeshRenderer"},
                               {"fields", {{"sharedMaterials", json::array({json{{"asset", path->second}}})}}}}})}});
    }
    object["children"] = std::move(children);
    if (const Ref<LODGroup> group = combined->GetComponent<LODGroup>()) {
        json lods = json::array();
        for (const LOD& lod : group->GetLODs()) {
            json renderers = json::array();
            for (const Ref<Renderer>& renderer : lod.renderers) {
                // A ref is a path of object names from the prefab's root, so it depends on the
                // root and child names written above. Empty slots in the renderer list are
                // dropped.
                if (renderer) renderers.push_back(json{{"ref", combined->name() + "/" + renderer->gameObject()->name()}});
            }
            lods.push_back(json{{"screenRelativeTransitionHeight", lod.screenRelativeTransitionHeight},
                                {"renderers", std::move(renderers)}});
        }
        object["components"] = json::array({json{{"type", "LODGroup"}, {"fields", {{"lods", std::move(lods)}}}}});
    }
    prefab = json{{"object", std::move(object)}};
    return true;
}

int RunCombineTool(CombineMode mode, const std::string& prefab, const std::string& folder, int levels,
                   std::string& error) {
    if (!IsPackFolder(folder)) {
        error = "the output folder '" + folder + "' is not a folder inside the content pack";
        return 1;
    }
    const fs::path file = Resources::ResolveFile(prefab, ".prefab.json", error);
    if (file.empty()) return 1;
    const Ref<GameObject> source = Resources::Load<GameObject>(prefab);
    if (!source) {
        error = "no prefab '" + prefab + "' in the content pack";
        return 1;
    }
    std::map<std::string, std::string> materialPaths;
    // The parser throws on malformed text and also on a file that could not be opened, which reads
    // as empty input. Both end in the handler with the file's path before the reason.
    try {
        std::ifstream in(file);
        CollectMaterialPaths(json::parse(in), materialPaths);
    } catch (const std::exception& e) {
        error = file.string() + ": " + e.what();
        return 1;
    }

    const Ref<GameObject> instance = Object::Instantiate(source);
    // Gives the instance the source's own name, whatever Instantiate called it, before the
    // combiner sees it.
    instance->SetName(source->name());
    const MeshCombiner combiner;
    const Ref<GameObject> combined =
        mode == CombineMode::KeepLevels ? combiner.CombineWithLods(instance, levels) : combiner.CombineByMaterial({instance});
    // Must come before the writing: this name becomes the root's name, the start of the mesh names
    // and LOD refs, and the prefab's file name.
    combined->SetName(FileNameOf(source->name()) + "_" + combined->name());

    json document;
    std::map<std::string, json> meshes;
    const std::string meshFolder = folder + "/meshes";
    // Nothing is on disk yet, so a material without a path ends the run with the pack unchanged.
    if (!WriteCombinedPrefab(combined, meshFolder, materialPaths, document, meshes, error)) return 1;

    const fs::path out = fs::path(Application::streamingAssetsPath()) / folder;
    std::error_code ec;
    // Creates `folder` as well, as the parent of 'meshes'. Folders that already exist are not an
    // error.
    fs::create_directories(out / "meshes", ec);
    if (ec) {
        error = (out / "meshes").string() + ": " + ec.message();
        return 1;
    }
    for (const auto& [name, mesh] : meshes) {
        std::ofstream(out / "meshes" / (name + ".asset.json")) << SceneWriter::Dump(mesh);
    }
    const fs::path prefabFile = out / (combined->name() + ".prefab.json");
    std::ofstream written(prefabFile);
    written << SceneWriter::Dump(document);
    if (!written) {
        error = prefabFile.string() + ": cannot write";
        return 1;
    }
    return 0;
}

}  // namespace longhaul::worldgen
