#pragma once
#include <filesystem>
#include <string>

#include "platform/core/Ref.h"

namespace engine {

class GameObject;
class Object;

// Reads scene and prefab files of the content pack (JSON) and builds their objects through the
// type registry. See docs in SceneFile.cpp for the format.
class SceneFile {
public:
    // Builds every object of a scene file into the scene with that handle. On failure returns
    // false with the reason (file, object path and field) in `error`, and leaves no object of
    // the file behind.
    static bool LoadInto(const std::filesystem::path& file, int sceneHandle, std::string& error);

    // A prefab file: its hierarchy as an asset outside every scene (never awakened; copy it with
    // Object::Instantiate). Null with `error` on failure.
    static Ref<GameObject> LoadPrefab(const std::filesystem::path& file, std::string& error);

    // A data asset file: { "type": "<registered type>", "fields": { ... } }, a ScriptableObject
    // (its OnEnable runs), a PhysicMaterial or an AudioMixerGroup; or a material or a mesh:
    // { "type": "Material", "shader": "<name>", "colors": { ... }, "floats": { ... } },
    // { "type": "Mesh", "vertices": [[x, y, z], ...], "triangles": [i, j, k, ...] }.
    static Ref<Object> LoadDataAsset(const std::filesystem::path& file, std::string& error);
};

}  // namespace engine
