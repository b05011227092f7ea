// Scene, prefab and data-asset files of the content pack.
//
// A scene file lists root objects; a prefab file is one root object; a data asset names its type:
//
//   { "objects": [ <object>, ... ] }                      scene
//   { "object": <object> }                                prefab
//   { "type": "TruckDefinition", "fields": { ... } }      data asset (a ScriptableObject, a
//                                                          PhysicMaterial for colliders to share,
//                                                          or an AudioMixerGroup sources share)
//   { "type": "Material", "shader": "Longhaul/Paint",      material: its shader by name, then
//     "colors": { "_Color": [1, 1, 1, 1] },                  colour ([r, g, b] or [r, g, b, a])
//     "floats": { "_Glossiness": 0.5 },                      and float properties; optionally
//     "vectors": { "WaveSpeed": [1, 2, 3, 4] },              vectors, textures (an asset path
//     "textures": { "_ReflectionTex": null },                or null: the property set empty)
//     "tags": { "WaterMode": "Refractive" } }                and override tags
//   { "type": "Mesh", "vertices": [[0, 0, 0], ...],        mesh: vertices and one list of
//     "triangles": [0, 1, 2, ...],                           triangles (three indices each),
//     "uv": [[0, 0], ...] }                                  optionally one uv per vertex
//
//   <object> = {
//     "name": "Depot", "tag": "Untagged", "layer": 0, "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],   (local; rotation in Euler degrees)
//     "components": [ { "type": "Crate", "id": "crate", "enabled": true, "fields": { ... } } ],
//     "children": [ <object>, ... ]
//   }
//   or a prefab instance: { "prefab": "prefabs/Truck", "name": ..., "position": ..., ... }
//
// Field values follow the member's type: numbers, booleans, strings; enums by name or number;
// structs and records as objects of fields (maths structs also as arrays: [x, y, z]); lists and
// arrays as arrays; dictionaries as objects (string keys) or arrays of [key, value]; and engine
// objects as references:
//   { "ref": "Depot/Door" }   the object at that path in this file (a component of the member's
//                             type on it, when the member is a component)
//   { "id": "crate" }         the component with that id in this file
//   { "asset": "textures/logo" }  an asset of the content pack (Resources); a sprite member may
//                             name an image: a sprite of the whole image, pivot at its centre
//   { "asset": "audio/GameMixer", "subAsset": "Master/SFX" }  a part of one (a mixer's group
//                             by its path, or its snapshot by name)
//   null
// Fields are set once every object of the file exists, so references may point forward.
#include "platform/scene/SceneFile.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Shader.h"
#include "platform/assets/Sprite.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/core/GameObject.h"
#include "platform/core/ObjectRegistry.h"
#include "platform/io/FileUtil.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/reflect/ObjectValues.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/SceneRegistry.h"

namespace engine {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// 64 x 2^20 = 67,108,864 bytes; Parse hands this limit to the file read.
constexpr std::size_t kMaxContentFileBytes = 64u << 20;
// Bounds two separate recursions, nested objects and nested field values, so a deeply nested file
// ends in an error and not in a stack overflow. Depths 0 to 64 pass.
constexpr int kMaxDepth = 64;

// A failure while reading, with the place it happened.
struct ContentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string Describe(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        case json::value_t::string: return "a text";
        case json::value_t::boolean: return "a boolean";
        default: return "a number";
    }
}

// A material asset: the shader named by "shader", with the colours, floats, vectors, textures and
// tags it sets.
Ref<Object> BuildMaterial(const json& doc) {
    // Refuses unknown keys, so a section misspelt as "colours" gives an error and is not silently
    // dropped.
    for (const auto& [key, value] : doc.items()) {
        if (key != "type" && key != "shader" && key != "colors" && key != "floats" && key != "vectors" &&
            key != "textures" && key != "tags") {
            throw ContentError(
                "a material holds \"shader\", \"colors\", \"floats\", \"vectors\", \"textures\" and \"tags\", not '" +
                key + "'");
        }
    }
    const json* shader = doc.contains("shader") ? &doc.at("shader") : nullptr;
    if (!shader || !shader->is_string() || shader->get<std::string>().empty()) {
        throw ContentError("a material names its shader: \"shader\": \"<name>\"");
    }
    // Gives a section's object, or null when the material leaves it out; a section of the wrong
    // kind, such as an array, is an error.
    const auto section = [&](const char* name) -> const json* {
        if (!doc.contains(name)) return nullptr;
        const json& j = doc.at(name);
        if (!j.is_object()) throw ContentError(std::string("\"") + name + "\" is " + Describe(j) + ", expected an object");
        return &j;
    };
    // The sections are read into lists first and the material is created only after the last
    // check, so a throw on the way leaves no half-made material to destroy.
    std::vector<std::pair<std::string, Color>> colours;
    if (const json* list = section("colors")) {
        for (const auto& [property, value] : list->items()) {
            // Three or four numbers pass; the fourth is alpha, so [1, 0, 0] becomes opaque red
            // with alpha 1.
            const bool numbers = value.is_array() && (value.size() == 3 || value.size() == 4) &&
                                 std::all_of(value.begin(), value.end(), [](const json& c) { return c.is_number(); });
            if (!numbers) throw ContentError("colour '" + property + "' is " + Describe(value) + ", expected [r, g, b(, a)]");
            colours.emplace_back(property, Color(value[0].get<float>(), value[1].get<float>(), value[2].get<float>(),
                                                 value.size() == 4 ? value[3].get<float>() : 1.0f));
        }
    }
    std::vector<std::pair<std::string, float>> floats;
    if (const json* list = section("floats")) {
        for (const auto& [property, value] : list->items()) {
            if (!value.is_number()) throw ContentError("float '" + property + "' is " + Describe(value) + ", expected a number");
            floats.emplace_back(property, value.get<float>());
        }
    }
    std::vector<std::pair<std::string, Vector4>> vectors;
    if (const json* list = section("vectors")) {
        for (const auto& [property, value] : list->items()) {
            const bool numbers = value.is_array() && value.size() == 4 &&
                                 std::all_of(value.begin(), value.end(), [](const json& c) { return c.is_number(); });
            if (!numbers) throw ContentError("vector '" + property + "' is " + Describe(value) + ", expected [x, y, z, w]");
            vectors.emplace_back(property, Vector4(value[0].get<float>(), value[1].get<float>(), value[2].get<float>(),
                                                   value[3].get<float>()));
        }
    }
    std::vector<std::pair<std::string, Ref<Texture>>> textures;
    if (const json* list = section("textures")) {
        for (const auto& [property, value] : list->items()) {
            if (value.is_null()) {
                // A null is kept as an entry, so SetTexture is still called for the property, with
                // an empty reference.
                textures.emplace_back(property, Ref<Texture>());
                continue;
            }
            if (!value.is_string()) throw ContentError("texture '" + property + "' is " + Describe(value) + ", expected an asset path or null");
            Ref<Texture> texture = Resources::Load<Texture>(value.get<std::string>());
            if (!texture) throw ContentError("texture '" + property + "': no texture asset '" + value.get<std::string>() + "'");
            textures.emplace_back(property, texture);
        }
    }
    std::vector<std::pair<std::string, std::string>> tags;
    if (const json* list = section("tags")) {
        for (const auto& [tag, value] : list->items()) {
            if (!value.is_string()) throw ContentError("tag '" + tag + "' is " + Describe(value) + ", expected a text");
            tags.emplace_back(tag, value.get<std::string>());
        }
    }
    Ref<Material> material = Object::Create<Material>(Shader::Find(shader->get<std::string>()));
    for (const auto& [property, colour] : colours) material->SetColor(property, colour);
    for (const auto& [property, value] : floats) material->SetFloat(property, value);
    for (const auto& [property, value] : vectors) material->SetVector(property, value);
    for (const auto& [property, texture] : textures) material->SetTexture(property, texture);
    for (const auto& [tag, value] : tags) material->SetOverrideTag(tag, value);
    return material;
}

// A mixer asset: its groups (each under an earlier group's path, the master when none is named),
// the exposed volumes and the snapshots with the levels they give groups.
Ref<Object> BuildMixer(const json& doc) {
    for (const auto& [key, value] : doc.items()) {
        if (key != "type" && key != "updateMode" && key != "groups" && key != "exposedParameters" && key != "snapshots") {
            throw ContentError("a mixer holds \"updateMode\", \"groups\", \"exposedParameters\" and \"snapshots\", not '" +
                               key + "'");
        }
    }
    // Created before the contents are read, unlike a material, because each group path is looked
    // up in the mixer built so far. That is why the catch below has to destroy it.
    Ref<AudioMixer> mixer = AudioMixer::Create();
    try {
        if (doc.contains("updateMode")) {
            const json& mode = doc.at("updateMode");
            // A value that is not a string compares unequal to both names and ends in the same
            // error.
            if (mode == "Normal") mixer->updateMode = AudioMixerUpdateMode::Normal;
            else if (mode == "UnscaledTime") mixer->updateMode = AudioMixerUpdateMode::UnscaledTime;
            else throw ContentError("\"updateMode\" is \"Normal\" or \"UnscaledTime\"");
        }
        // Turns a group path into a group of this mixer; what says in the error text who gave the
        // path.
        const auto group = [&](const json& path, const std::string& what) {
            if (!path.is_string()) throw ContentError(what + " is " + Describe(path) + ", expected a group path");
            Ref<AudioMixerGroup> found = mixer->FindGroup(path.get<std::string>());
            if (!found) throw ContentError(what + " names no group '" + path.get<std::string>() + "' of this mixer");
            return found;
        };
        if (doc.contains("groups")) {
            const json& groups = doc.at("groups");
            if (!groups.is_array()) throw ContentError("\"groups\" is " + Describe(groups) + ", expected an array");
            // Groups are added in list order, so a parent has to stand before its children:
            // "Master/SFX" must be in the mixer before a group can name it as parent.
            for (const json& g : groups) {
                if (!g.is_object() || !g.contains("name") || !g.at("name").is_string() || g.at("name").get<std::string>().empty())
                    throw ContentError("a mixer group is { \"name\": ..., \"parent\": path, \"volume\": dB }");
                const std::string name = g.at("name").get<std::string>();
                // Paths join names with '/', so a group named "A/B" could not be told from a group
                // B under A.
                if (name.find('/') != std::string::npos) throw ContentError("a group name may not hold '/': '" + name + "'");
                Ref<AudioMixerGroup> parent = g.contains("parent") ? group(g.at("parent"), "group '" + name + "'s parent")
                                                                   : mixer->master();
                // Only the full path has to be unique; two groups may share a name under different
                // parents.
                if (mixer->FindGroup(parent->path() + "/" + name))
                    throw ContentError("the group '" + parent->path() + "/" + name + "' is given twice");
                Ref<AudioMixerGroup> added = mixer->AddGroup(name, parent);
                if (g.contains("volume")) {
                    if (!g.at("volume").is_number()) throw ContentError("group '" + name + "'s volume is not a number");
                    added->volume = g.at("volume").get<float>();
                }
            }
        }
        if (doc.contains("exposedParameters")) {
            const json& exposed = doc.at("exposedParameters");
            if (!exposed.is_object()) throw ContentError("\"exposedParameters\" is " + Describe(exposed) + ", expected an object");
            for (const auto& [name, path] : exposed.items()) {
                if (!mixer->ExposeParameter(name, group(path, "parameter '" + name + "'")))
                    throw ContentError("the parameter '" + name + "' is exposed twice");
            }
        }
        if (doc.contains("snapshots")) {
            const json& snapshots = doc.at("snapshots");
            if (!snapshots.is_array()) throw ContentError("\"snapshots\" is " + Describe(snapshots) + ", expected an array");
            for (const json& sn : snapshots) {
                if (!sn.is_object() || !sn.contains("name") || !sn.at("name").is_string())
                    throw ContentError("a snapshot is { \"name\": ..., \"levels\": { path: dB } }");
                const std::string name = sn.at("name").get<std::string>();
                if (mixer->FindSnapshot(name)) throw ContentError("the snapshot '" + name + "' is given twice");
                Ref<AudioMixerSnapshot> snapshot = mixer->AddSnapshot(name);
                if (!sn.contains("levels")) continue;
                if (!sn.at("levels").is_object()) throw ContentError("snapshot '" + name + "'s levels are not an object");
                for (const auto& [path, level] : sn.at("levels").items()) {
                    if (!level.is_number()) throw ContentError("snapshot '" + name + "'s level of '" + path + "' is not a number");
                    // The key is wrapped as JSON because group takes a JSON value, and lookup
                    // errors then read the same as for parents.
                    snapshot->SetLevel(group(json(path), "snapshot '" + name + "'"), level.get<float>());
                }
            }
        }
    } catch (...) {
        // Reaches everything thrown after the mixer was made; the rethrow lets LoadDataAsset turn
        // the error into text.
        Object::DestroyImmediate(mixer);
        throw;
    }
    return mixer;
}

// A part of a loaded asset named in a reference by "subAsset": a mixer's group (by its path) or
// snapshot (by its name).
Ref<Object> SubAsset(const Ref<Object>& asset, const std::string& name) {
    // Groups are tried before snapshots, so a name that fits both gives the group. An asset that
    // is not a mixer has no parts and gives null.
    if (Ref<AudioMixer> mixer = RefCast<AudioMixer>(asset)) {
        if (Ref<AudioMixerGroup> group = mixer->FindGroup(name)) return group;
        if (Ref<AudioMixerSnapshot> snapshot = mixer->FindSnapshot(name)) return snapshot;
    }
    return {};
}

// A mesh asset: its vertices, triangles and optional uv; normals and bounds are recalculated.
Ref<Object> BuildMesh(const json& doc) {
    for (const auto& [key, value] : doc.items()) {
        if (key != "type" && key != "vertices" && key != "triangles" && key != "uv") {
            throw ContentError("a mesh holds \"vertices\", \"triangles\" and \"uv\", not '" + key + "'");
        }
    }
    // Returns a reference into doc, which outlives the loops below; a list that is absent is
    // refused like one of the wrong kind.
    const auto list = [&](const char* name) -> const json& {
        if (!doc.contains(name) || !doc.at(name).is_array()) throw ContentError(std::string("a mesh needs a list \"") + name + "\"");
        return doc.at(name);
    };
    std::vector<Vector3> vertices;
    for (const json& v : list("vertices")) {
        const bool numbers = v.is_array() && v.size() == 3 && std::all_of(v.begin(), v.end(), [](const json& c) { return c.is_number(); });
        // The number in the message is the zero-based position, since the vector holds the
        // vertices accepted so far.
        if (!numbers) throw ContentError("vertex " + std::to_string(vertices.size()) + " is not [x, y, z]");
        vertices.emplace_back(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    }
    std::vector<int> triangles;
    for (const json& i : list("triangles")) {
        // With 4 vertices the indices 0 to 3 pass. The vertices are read first so that this range
        // is known; an unsigned number too large for long long turns negative and is refused too.
        if (!i.is_number_integer() || i.get<long long>() < 0 || i.get<long long>() >= static_cast<long long>(vertices.size())) {
            throw ContentError("triangle index " + std::to_string(triangles.size()) + " names no vertex");
        }
        // Fits an int: a vertex takes at least 7 characters, "[0,0,0]", so a file of the permitted
        // size holds fewer than 10 million.
        triangles.push_back(i.get<int>());
    }
    if (triangles.size() % 3 != 0) throw ContentError("the triangle list's length is not a multiple of 3");
    std::vector<Vector2> uv;
    if (doc.contains("uv")) {
        for (const json& t : list("uv")) {
            const bool numbers = t.is_array() && t.size() == 2 && t[0].is_number() && t[1].is_number();
            if (!numbers) throw ContentError("uv " + std::to_string(uv.size()) + " is not [u, v]");
            uv.emplace_back(t[0].get<float>(), t[1].get<float>());
        }
        // uv pairs with vertices by position, so a list that is given must be exactly as long.
        if (uv.size() != vertices.size()) throw ContentError("the mesh has " + std::to_string(vertices.size()) +
                                                             " vertices and " + std::to_string(uv.size()) + " uv");
    }
    Ref<Mesh> mesh = Object::Create<Mesh>();
    // Vertices go in before the triangles that index them, and normals and bounds are worked out
    // once both are set.
    mesh->SetVertices(std::move(vertices));
    if (!uv.empty()) mesh->SetUV(std::move(uv));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// Roots of the prefabs whose files are being read: a prefab may refer to itself, never hold a
// copy of itself.
std::vector<const GameObject*>& PrefabsBeingBuilt() {
    // Shared by all readers, because one prefab's file can be read while another's is still being
    // built by an outer Reader. The addresses serve only for comparison and are not followed.
    static std::vector<const GameObject*> roots;
    return roots;
}

// Reads one file in two passes. BuildObject makes objects and components, records them by path and
// id and queues their fields; ApplyFields then converts and sets the queued values, when each
// reference can find its target. After an error LoadInto and LoadPrefab call DestroyCreated and
// put Where() before the message. The parsed document has to outlive ApplyFields, because the
// queue points into it.
class Reader {
public:
    explicit Reader(fs::path file) : file_(std::move(file)) {}
    ~Reader() {
        // Runs on success and failure alike, so the root leaves the list as soon as its file is
        // done.
        if (prefabRoot_) std::erase(PrefabsBeingBuilt(), prefabRoot_);
    }
    // A copied reader would take the root off the list while the first one is still building it.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The root object built next is this file's prefab (see PrefabsBeingBuilt).
    void BuildsPrefab() { buildsPrefab_ = true; }

    json Parse() {
        auto bytes = FileUtil::ReadAllBytes(file_, kMaxContentFileBytes);
        if (!bytes) throw ContentError(bytes.error());
        try {
            return json::parse(bytes->begin(), bytes->end());
        } catch (const json::parse_error& e) {
            throw ContentError(std::string("malformed JSON: ") + e.what());
        }
    }

    // Builds an object (and its children) under `parent` or at the root of the current scene.
    GameObject* BuildObject(const json& j, Transform* parent, const std::string& parentPath, int depth) {
        if (depth > kMaxDepth) throw ContentError("objects are nested too deeply at " + parentPath);
        if (!j.is_object()) throw ContentError("an object entry under '" + parentPath + "' is " + Describe(j));
        const std::string name = j.value("name", std::string());
        // Paths join names from the root: a child "Door" of "Depot" is "Depot/Door", the form a
        // "ref" uses.
        const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        here_ = path;

        GameObject* go = nullptr;
        if (j.contains("prefab")) {
            // The instance brings its own components, children and settings; the keys below change
            // only what this entry gives.
            go = InstantiatePrefab(j.at("prefab"), parent);
            if (!name.empty()) go->SetName(name);
        } else {
            go = GameObject::Create(name.empty() ? "New Game Object" : name).get();
            // False keeps the local values as they are; the entry's position, rotation and scale
            // below are local too.
            if (parent) go->transform()->SetParent(MakeRef(parent), false);
        }
        // Recorded before the rest of the entry is read, so after an error in a tag or a component
        // the object can still be found and destroyed.
        created_.push_back(MakeRef(go));
        // emplace keeps the first object when two entries have the same path. Objects inside a
        // prefab instance have no entry of their own, so a "ref" cannot reach them.
        byPath_.emplace(path, go);
        // Only the first root object qualifies. It is listed and noted before its components,
        // children and fields are read, since those may name this same prefab.
        if (buildsPrefab_ && !parent && !prefabRoot_) {
            prefabRoot_ = go;
            PrefabsBeingBuilt().push_back(go);
            Resources::NoteObjectBeingLoaded(file_, MakeRef(static_cast<Object*>(go)));
        }

        if (j.contains("tag")) go->SetTag(Text(j.at("tag"), "tag"));
        if (j.contains("layer")) go->SetLayer(Int(j.at("layer"), "layer"));
        Transform& t = *go->transform();
        if (j.contains("position")) t.SetLocalPosition(Vec3(j.at("position"), "position"));
        if (j.contains("rotation")) t.SetLocalRotation(Quaternion::Euler(Vec3(j.at("rotation"), "rotation")));
        if (j.contains("scale")) t.SetLocalScale(Vec3(j.at("scale"), "scale"));

        if (j.contains("components")) {
            const json& list = j.at("components");
            if (!list.is_array()) throw ContentError(At("components") + "expected an array");
            for (const json& c : list) BuildComponent(c, *go, path);
        }
        if (j.contains("children")) {
            const json& list = j.at("children");
            if (!list.is_array()) throw ContentError(At("children") + "expected an array");
            for (const json& child : list) BuildObject(child, go->transform().get(), path, depth + 1);
            // The children have moved here_ on to their own paths; errors below belong to this
            // object again.
            here_ = path;
        }
        // Applied after the components and children exist; without the key a prefab instance keeps
        // its copied state.
        if (j.contains("active")) go->SetActive(Bool(j.at("active"), "active"));
        return go;
    }

    // Sets every field noted while building, now that every object exists.
    void ApplyFields() {
        for (auto& f : fields_) {
            here_ = f.path;
            // A component destroyed since it was queued is passed over, without reading its
            // fields.
            Component* c = f.component.get();
            if (!c) continue;
            Value target = ObjectValue(f.type, f.component);
            for (auto& [name, value] : f.fields->items()) {
                const Member* member = f.type->FindMember(name);
                // Unknown and read-only names are errors, so a misspelt field does not pass
                // unnoticed.
                if (!member || !member->CanWrite()) {
                    throw ContentError(At(f.type->name() + "." + name) + "no such writable field");
                }
                // Set before converting, because errors raised inside ToValue and the final
                // message take the field's name from it.
                field_ = f.type->name() + "." + name;
                Value v = ToValue(value, member->type(), 0);
                try {
                    member->Set(target, v);
                } catch (const std::exception& e) {
                    throw ContentError(At(field_) + e.what());
                }
            }
        }
        fields_.clear();
    }

    // Fills an existing object of `type` (data assets, records) from a JSON object of fields.
    void FillFields(Value& target, const Type* type, const json& fields, int depth) {
        if (!fields.is_object()) throw ContentError(At("fields") + "expected an object, got " + Describe(fields));
        for (auto& [name, value] : fields.items()) {
            const Member* member = type->FindMember(name);
            if (!member || !member->CanWrite()) throw ContentError(At(type->name() + "." + name) + "no such writable field");
            // Nested records come back here, so the outer field's name is put back afterwards. A
            // throw skips that, which leaves the innermost field in field_ for Where().
            std::string saved = field_;
            field_ = type->name() + "." + name;
            Value v = ToValue(value, member->type(), depth + 1);
            try {
                member->Set(target, v);
            } catch (const std::exception& e) {
                throw ContentError(At(field_) + e.what());
            }
            field_ = saved;
        }
    }

    // Destroys everything built so far (a failed load leaves nothing behind).
    void DestroyCreated() {
        // Newest first, so children go before the object that holds them. An object that is
        // already gone gives null and is passed over.
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
            if (GameObject* go = it->get()) ObjectRegistry::DestroyNow(go);
        }
        created_.clear();
    }

    std::string Where() const {
        // Gives for example "depot.json: object 'Depot/Door', field Crate.weight"; object and
        // field are left out while they are empty.
        std::string where = file_.string();
        if (!here_.empty()) where += ": object '" + here_ + "'";
        if (!field_.empty()) where += ", field " + field_;
        return where;
    }

private:
    // One component's "fields" object, held until ApplyFields. fields points into the parsed
    // document, and path restores here_ for messages.
    struct PendingFields {
        Ref<Component> component;
        const Type* type;
        const json* fields;
        std::string path;
    };

    std::string At(const std::string& what) const { return "'" + what + "': "; }

    std::string Text(const json& j, const char* what) const {
        if (!j.is_string()) throw ContentError(At(what) + "expected a text, got " + Describe(j));
        return j.get<std::string>();
    }
    int Int(const json& j, const char* what) const {
        // 3.0 is refused along with 3.5, because the parser reads a number with a decimal point as
        // floating point.
        if (!j.is_number_integer()) throw ContentError(At(what) + "expected a whole number, got " + Describe(j));
        return j.get<int>();
    }
    bool Bool(const json& j, const char* what) const {
        if (!j.is_boolean()) throw ContentError(At(what) + "expected true or false, got " + Describe(j));
        return j.get<bool>();
    }
    Vector3 Vec3(const json& j, const char* what) const {
        if (j.is_array() && j.size() == 3 && j[0].is_number() && j[1].is_number() && j[2].is_number()) {
            return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
        }
        throw ContentError(At(what) + "expected [x, y, z]");
    }

    GameObject* InstantiatePrefab(const json& j, Transform* parent) {
        std::string path = Text(j, "prefab");
        Ref<GameObject> prefab = Resources::Load<GameObject>(path);
        if (!prefab) {
            throw ContentError(At("prefab") + "no prefab '" + path + "' in the content pack (or it is a copy of itself)");
        }
        // If A holds B and B holds A, A's root is still listed while B is read, so B cannot take a
        // copy of the unfinished A.
        if (std::find(PrefabsBeingBuilt().begin(), PrefabsBeingBuilt().end(), prefab.get()) != PrefabsBeingBuilt().end()) {
            throw ContentError(At("prefab") + "the prefab '" + path + "' would hold a copy of itself");
        }
        Ref<GameObject> copy = parent ? Object::Instantiate(prefab, MakeRef(parent), false) : Object::Instantiate(prefab);
        if (!copy) throw ContentError(At("prefab") + "the prefab '" + path + "' could not be copied");
        // Instantiate names its copy "Truck (Clone)"; this puts back the plain "Truck", which
        // BuildObject replaces if the entry gives a name.
        copy->SetName(prefab->name());
        return copy.get();
    }

    void BuildComponent(const json& c, GameObject& go, const std::string& path) {
        if (!c.is_object()) throw ContentError(At("components") + "expected component objects");
        const std::string typeName = c.contains("type") ? Text(c.at("type"), "type") : std::string();
        // An entry without a type has an empty name here, which FindType answers with null, so it
        // fails with the same message as an unknown type.
        const Type* type = FindType(typeName);
        if (!type || !CanCreateComponent(type)) throw ContentError(At("type") + "'" + typeName + "' is not a component type");
        Component* component = CreateComponent(type, go);
        if (!component) throw ContentError(At("type") + "'" + typeName + "' could not be created");
        if (c.contains("enabled")) {
            bool enabled = Bool(c.at("enabled"), "enabled");
            // The value is checked for every component but takes effect only on behaviours.
            if (auto* b = dynamic_cast<Behaviour*>(component)) b->SetEnabled(enabled);
        }
        if (c.contains("id")) {
            std::string id = Text(c.at("id"), "id");
            // Ids are shared by the whole file, not by one object, because a reference gives the
            // id alone.
            if (!byId_.emplace(id, component).second) throw ContentError(At("id") + "the id '" + id + "' is used twice");
        }
        if (c.contains("fields")) {
            if (!c.at("fields").is_object()) throw ContentError(At("fields") + "expected an object");
            // Takes the address of the JSON, so the document must not change or go away before
            // ApplyFields.
            fields_.push_back({MakeRef(component), type, &c.at("fields"), path});
        }
    }

    static const Type* FindType(const std::string& name) {
        if (name.empty()) return nullptr;
        try {
            // The full name wins; the short name is tried only when no type has that full name.
            if (const Type* t = TypeRegistry::FindByFullName(name)) return t;
            return TypeRegistry::FindByName(name);
        } catch (const std::exception&) {
            return nullptr;  // ambiguous short name
        }
    }

    Value ToValue(const json& j, const Type* type, int depth) {
        if (depth > kMaxDepth) throw ContentError(At(field_) + "values are nested too deeply");
        try {
            return Convert(j, type, depth);
        } catch (const ContentError&) {
            // Already names its field, so it passes unchanged; it must be caught before
            // std::exception, which is its base.
            throw;
        } catch (const std::exception& e) {
            // Errors from the registry or the JSON library do not say which field was being read,
            // so its name is added.
            throw ContentError(At(field_) + e.what());
        }
    }

    Value Convert(const json& j, const Type* type, int depth) {
        const std::string expected = "expected " + type->fullName() + ", got " + Describe(j) + ": ";
        switch (type->kind()) {
            case TypeKind::Primitive: return Primitive(j, type, expected);
            case TypeKind::Enum: {
                if (j.is_string()) {
                    // Names are matched against the enumerators given to reflection; both forms
                    // end as an integer of the enum type.
                    const Enumerator* e = type->FindEnumerator(j.get<std::string>());
                    if (!e) throw ContentError(At(field_) + "'" + j.get<std::string>() + "' is not a value of " + type->name());
                    return Value::FromInteger(type, e->value);
                }
                if (j.is_number_integer()) return Value::FromInteger(type, j.get<int64_t>());
                throw ContentError(At(field_) + expected + "use a name or a number");
            }
            case TypeKind::Struct:
            case TypeKind::Class: {
                // A record may be null, a struct may not: its null falls through to FillFields and
                // is refused there.
                if (j.is_null() && type->kind() == TypeKind::Class) return NullOf(type);
                Value v = type->CreateInstance();
                if (j.is_array() && type->kind() == TypeKind::Struct) {
                    // Values go to members by position: [1, 2] on a struct of three members sets
                    // the first two and leaves the third as CreateInstance made it.
                    auto members = type->AllMembers();
                    if (j.size() > members.size()) throw ContentError(At(field_) + expected + "too many values");
                    for (size_t i = 0; i < j.size(); ++i) members[i]->Set(v, ToValue(j[i], members[i]->type(), depth + 1));
                    return v;
                }
                FillFields(v, type, j, depth);
                return v;
            }
            case TypeKind::EngineObject: return Reference(j, type);
            case TypeKind::Array: {
                if (!j.is_array()) throw ContentError(At(field_) + expected + "use an array");
                std::vector<std::size_t> lengths;
                const json* level = &j;
                // Measures along the first element of each level: [[1, 2, 3], [4, 5, 6]] at rank 2
                // gives lengths 2 and 3. Flatten checks the other rows afterwards.
                for (int d = 0; d < type->rank(); ++d) {
                    if (!level->is_array()) throw ContentError(At(field_) + "the array is not rectangular");
                    lengths.push_back(level->size());
                    level = level->empty() ? nullptr : &(*level)[0];
                    // An empty level has no first element to measure, so the inner lengths become
                    // 0: [] at rank 2 gives 0 and 0.
                    if (!level && d + 1 < type->rank()) {
                        while (static_cast<int>(lengths.size()) < type->rank()) lengths.push_back(0);
                        break;
                    }
                }
                Value array = type->elementType()->CreateArray(lengths);
                std::vector<const json*> flat;
                Flatten(j, type->rank(), lengths, 0, flat);
                // flat holds the innermost values with the last index running fastest, so for
                // lengths 2 and 3 the value in row 1, column 0 is element 3.
                for (size_t i = 0; i < flat.size(); ++i) {
                    type->SetElement(array, i, ToValue(*flat[i], type->elementType(), depth + 1));
                }
                return array;
            }
            case TypeKind::List:
            case TypeKind::HashSet:
            case TypeKind::Queue:
            case TypeKind::Stack: {
                if (!j.is_array()) throw ContentError(At(field_) + expected + "use an array");
                Value list = type->CreateInstance();
                for (const json& e : j) type->Append(list, ToValue(e, type->elementType(), depth + 1));
                return list;
            }
            case TypeKind::Dictionary: {
                Value dict = type->CreateInstance();
                if (j.is_object()) {
                    for (auto& [k, v] : j.items()) {
                        // An object's keys are texts in JSON, so a key of another type is read out
                        // of its text.
                        type->AddPair(dict, KeyFromText(k, type->keyType()), ToValue(v, type->valueType(), depth + 1));
                    }
                } else if (j.is_array()) {
                    for (const json& pair : j) {
                        if (!pair.is_array() || pair.size() != 2) throw ContentError(At(field_) + "expected [key, value] pairs");
                        type->AddPair(dict, ToValue(pair[0], type->keyType(), depth + 1),
                                      ToValue(pair[1], type->valueType(), depth + 1));
                    }
                } else {
                    throw ContentError(At(field_) + expected + "use an object or [key, value] pairs");
                }
                return dict;
            }
        }
        throw ContentError(At(field_) + "values of " + type->fullName() + " cannot be read from content files");
    }

    // Gathers pointers to the innermost values, row by row, and checks each level against the
    // measured lengths: [[1, 2], [3]] measures 2 and 2, and its second row of 1 is refused.
    void Flatten(const json& j, int rank, const std::vector<std::size_t>& lengths, int d,
                 std::vector<const json*>& out) const {
        if (j.size() != lengths[static_cast<size_t>(d)]) throw ContentError(At(field_) + "the array is not rectangular");
        for (const json& e : j) {
            if (d + 1 < rank) {
                // size() also answers for objects and plain values, so the kind has to be checked
                // before going down.
                if (!e.is_array()) throw ContentError(At(field_) + "the array is not rectangular");
                Flatten(e, rank, lengths, d + 1, out);
            } else {
                out.push_back(&e);
            }
        }
    }

    Value KeyFromText(const std::string& text, const Type* keyType) {
        // A string key is taken as it stands; parsing it would turn "12" into a number.
        if (keyType->kind() == TypeKind::Primitive && keyType->cppType() == typeid(std::string)) return Value(text);
        // The false makes a failed parse return a discarded value and not throw. "3" becomes the
        // number 3, while an enumerator name such as Left is no JSON and is used as text.
        json parsed = json::parse(text, nullptr, false);
        if (parsed.is_discarded()) parsed = text;
        return ToValue(parsed, keyType, 0);
    }

    Value Primitive(const json& j, const Type* type, const std::string& expected) {
        const std::type_index t = type->cppType();
        if (t == typeid(std::string)) {
            if (!j.is_string()) throw ContentError(At(field_) + expected + "use a text");
            return Value(j.get<std::string>());
        }
        if (t == typeid(bool)) {
            if (!j.is_boolean()) throw ContentError(At(field_) + expected + "use true or false");
            return Value(j.get<bool>());
        }
        // Whole numbers are accepted for float and double, so 1 may stand for 1.0.
        if (t == typeid(float)) {
            if (!j.is_number()) throw ContentError(At(field_) + expected + "use a number");
            return Value(j.get<float>());
        }
        if (t == typeid(double)) {
            if (!j.is_number()) throw ContentError(At(field_) + expected + "use a number");
            return Value(j.get<double>());
        }
        // What is left after texts, booleans and floating-point types is read as a whole number;
        // 2.0 is refused because it is parsed as floating point.
        if (j.is_number_integer()) return Value::FromInteger(type, j.get<int64_t>());
        throw ContentError(At(field_) + expected + "use a whole number");
    }

    Value Reference(const json& j, const Type* type) {
        if (j.is_null()) return NullOf(type);
        // "subAsset" counts only together with "asset"; another pair of keys is refused below, so
        // a reference cannot name two targets.
        const bool part = j.is_object() && j.size() == 2 && j.contains("asset") && j.contains("subAsset");
        if (!j.is_object() || (j.size() != 1 && !part)) {
            throw ContentError(At(field_) + "expected a reference: {\"ref\": path}, {\"id\": id} or {\"asset\": path}");
        }
        if (j.contains("ref")) {
            std::string path = Text(j.at("ref"), "ref");
            auto it = byPath_.find(path);
            if (it == byPath_.end()) throw ContentError(At(field_) + "no object '" + path + "' in this file");
            // The object itself is used when it fits the member's type; otherwise the first of its
            // components that converts to that type is taken.
            Value v = ObjectValue(type, MakeRef(static_cast<Object*>(it->second)));
            if (!v.IsNull()) return v;
            if (GameObject* go = it->second) {
                for (auto& c : go->GetAllComponents()) {
                    Value cv = ObjectValue(type, Ref<Object>(c));
                    if (!cv.IsNull()) return cv;
                }
            }
            throw ContentError(At(field_) + "the object '" + path + "' has no " + type->name());
        }
        if (j.contains("id")) {
            std::string id = Text(j.at("id"), "id");
            auto it = byId_.find(id);
            if (it == byId_.end()) throw ContentError(At(field_) + "no component with id '" + id + "' in this file");
            Value v = ObjectValue(type, MakeRef(static_cast<Object*>(it->second)));
            // An id names one component, so a wrong type is an error here, with no search of its
            // object.
            if (v.IsNull()) throw ContentError(At(field_) + "the component '" + id + "' is not a " + type->name());
            return v;
        }
        if (j.contains("asset")) {
            std::string path = Text(j.at("asset"), "asset");
            std::string refused;
            // Checks the path itself first, so a refused path reports its own reason and not just
            // that no asset was found.
            if (Resources::ResolveFile(path, "", refused).empty()) throw ContentError(At(field_) + refused);
            if (j.contains("subAsset")) {
                const std::string part = Text(j.at("subAsset"), "subAsset");
                Ref<Object> whole = Resources::Load<Object>(path);
                if (!whole) throw ContentError(At(field_) + "no asset '" + path + "' in the content pack");
                Ref<Object> sub = SubAsset(whole, part);
                // The part must also fit the member: a snapshot's name given to a member that
                // holds a group is refused.
                if (!sub || ObjectValue(type, sub).IsNull())
                    throw ContentError(At(field_) + "the asset '" + path + "' has no " + type->name() + " '" + part + "'");
                return ObjectValue(type, sub);
            }
            Ref<Object> asset = LoadAsset(path, type);
            if (!asset) throw ContentError(At(field_) + "no " + type->name() + " '" + path + "' in the content pack");
            return ObjectValue(type, asset);
        }
        // Reached by an object with one key that is none of the three, such as {"path": ...}.
        throw ContentError(At(field_) + "expected a reference: {\"ref\": path}, {\"id\": id} or {\"asset\": path}");
    }

    static Ref<Object> LoadAsset(const std::string& path, const Type* type) {
        // The first asset at the path that converts to the member's type wins, which settles paths
        // shared by several assets.
        for (const Ref<Object>& candidate : Resources::LoadAll<Object>(path)) {
            if (!ObjectValue(type, candidate).IsNull()) return candidate;
        }
        // Kept even when its type does not fit, because the two steps below try to get a fitting
        // object out of it.
        Ref<Object> one = Resources::Load<Object>(path);
        if (one && !ObjectValue(type, one).IsNull()) return one;
        // A prefab named for a component type stands for that component on its root object.
        if (Ref<GameObject> root = RefCast<GameObject>(one)) {
            for (auto& c : root->GetAllComponents()) {
                if (!ObjectValue(type, Ref<Object>(c)).IsNull()) return Ref<Object>(c);
            }
        }
        // An image stands for a sprite of all of it.
        if (Ref<Texture2D> image = RefCast<Texture2D>(one); image && IsTypeOf<Sprite>(type)) {
            // The rect covers the image in pixels and the pivot is a fraction of it: an image of
            // 64 x 32 has its pivot at (32, 16).
            Ref<Sprite> sprite = Sprite::Create(
                image, Rect(0, 0, static_cast<float>(image->width()), static_cast<float>(image->height())), Vector2(0.5f, 0.5f));
            if (sprite) sprite->SetName(image->name());
            return sprite;
        }
        return {};
    }

    // Converts an empty Value to the type, so the member receives a null of its own type.
    static Value NullOf(const Type* type) { return Value().ConvertTo(type); }

    fs::path file_;
    // here_ and field_ only serve error messages: the object and the field being read when
    // something throws.
    std::string here_;
    std::string field_;
    // In order of creation, parents before children; DestroyCreated relies on it.
    std::vector<Ref<GameObject>> created_;
    // Filled by BuildObject and read by Reference. This map and byId_ stay empty for a data asset,
    // so there only "asset" references resolve.
    std::map<std::string, GameObject*> byPath_;
    std::map<std::string, Component*> byId_;
    std::vector<PendingFields> fields_;
    bool buildsPrefab_ = false;
    // Stays null unless this reader builds a prefab, so for a scene the destructor has nothing to
    // take off the list.
    const GameObject* prefabRoot_ = nullptr;
};

}  // namespace

bool SceneFile::LoadInto(const fs::path& file, int sceneHandle, std::string& error) {
    Reader reader(file);
    // New objects go to the active scene, so the target is made active for the load and the
    // earlier one is put back on both ways out.
    const int previous = SceneRegistry::ActiveHandle();
    SceneRegistry::SetActiveHandle(sceneHandle);
    try {
        json doc = reader.Parse();
        if (!doc.is_object() || !doc.contains("objects") || !doc.at("objects").is_array()) {
            throw ContentError("a scene file holds { \"objects\": [ ... ] }");
        }
        // Lives until the end of the try block, so it covers building and field setting for all
        // roots.
        ActivationBatch batch;
        for (const json& object : doc.at("objects")) reader.BuildObject(object, nullptr, "", 0);
        reader.ApplyFields();
    } catch (const std::exception& e) {
        // Where() needs only the texts kept in the reader, so it still works after the objects are
        // destroyed.
        reader.DestroyCreated();
        error = reader.Where() + ": " + e.what();
        SceneRegistry::SetActiveHandle(previous);
        return false;
    }
    SceneRegistry::SetActiveHandle(previous);
    return true;
}

Ref<GameObject> SceneFile::LoadPrefab(const fs::path& file, std::string& error) {
    Reader reader(file);
    // Has to come before BuildObject, which reads the flag when it makes the root.
    reader.BuildsPrefab();
    const int previous = SceneRegistry::ActiveHandle();
    // Prefab objects are built in the asset store's scene, apart from the scene that was active.
    SceneRegistry::SetActiveHandle(SceneRegistry::AssetStore().handle);
    Ref<GameObject> root;
    try {
        json doc = reader.Parse();
        if (!doc.is_object() || !doc.contains("object")) throw ContentError("a prefab file holds { \"object\": { ... } }");
        root = MakeRef(reader.BuildObject(doc.at("object"), nullptr, "", 0));
        reader.ApplyFields();
    } catch (const std::exception& e) {
        reader.DestroyCreated();
        error = reader.Where() + ": " + e.what();
        // root is already set when ApplyFields fails, so it is cleared to give the caller null and
        // not a destroyed object.
        root.reset();
    }
    SceneRegistry::SetActiveHandle(previous);
    return root;
}

Ref<Object> SceneFile::LoadDataAsset(const fs::path& file, std::string& error) {
    Reader reader(file);
    try {
        json doc = reader.Parse();
        if (!doc.is_object() || !doc.contains("type")) throw ContentError("a data asset file holds { \"type\": ..., \"fields\": { ... } }");
        const std::string typeName = doc.at("type").is_string() ? doc.at("type").get<std::string>() : std::string();
        const Type* type = TypeRegistry::FindByFullName(typeName);
        if (!type) type = TypeRegistry::FindByName(typeName);
        // These three have their own JSON layouts, so they go to their builders and not through
        // "fields".
        if (type && (IsTypeOf<Material>(type) || IsTypeOf<Mesh>(type) || IsTypeOf<AudioMixer>(type))) {
            Ref<Object> built = IsTypeOf<Material>(type) ? BuildMaterial(doc)
                                : IsTypeOf<Mesh>(type)   ? BuildMesh(doc)
                                                         : BuildMixer(doc);
            Resources::NoteObjectBeingLoaded(file, built);
            return built;
        }
        if (!type || !(IsTypeOf<ScriptableObject>(type) || IsTypeOf<PhysicMaterial>(type) ||
                       IsTypeOf<AudioMixerGroup>(type))) {
            throw ContentError("'" + typeName + "' is not a data asset type");
        }
        Ref<Object> asset = CreateObject(type);
        if (!asset) throw ContentError("'" + typeName + "' could not be created");
        // Noted before the fields are read, since a field may name this same file.
        Resources::NoteObjectBeingLoaded(file, asset);
        Value target = ObjectValue(type, asset);
        // Null for the types that are not ScriptableObjects, which get no Awake or OnEnable call.
        auto* data = dynamic_cast<ScriptableObject*>(asset.get());
        try {
            if (doc.contains("fields")) reader.FillFields(target, type, doc.at("fields"), 0);
            if (data) {
                // Called after the fields are set, so both see the loaded values.
                data->Awake();
                data->OnEnable();
            }
        } catch (...) {
            // Covers errors in the fields as well as in the two calls; the rethrow reaches the
            // handler below, which writes the message.
            Object::DestroyImmediate(asset);
            throw;
        }
        return asset;
    } catch (const std::exception& e) {
        error = reader.Where() + ": " + e.what();
        return {};
    }
}

}  // namespace engine
