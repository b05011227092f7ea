#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace engine {

// Assets of the content pack (Application::streamingAssetsPath()), named by their path inside it
// without the file ending: "textures/ui/logo" is textures/ui/logo.png. The ending picks the kind:
//   .png            Texture2D
//   .wav            AudioClip
//   .mesh           Mesh (the compact binary form of MeshCodec)
//   .prefab.json    GameObject (a prefab: copy it with Object::Instantiate)
//   .asset.json     a data asset (ScriptableObject, or a PhysicMaterial) built through the type registry
//   .txt .json .bytes .csv .xml .preset   TextAsset
// An asset is loaded once and shared: loading it again returns the same object. Assets may refer
// to each other in a cycle: a reference to a file that is still being loaded resolves to the
// object that file builds. A chain of references more than 32 files deep is an error naming it.
//
// Names come from content files and saved data, so they are checked: an absolute path, a drive
// letter, a '..' that leaves the pack, a backslash or a NUL is refused with an error line.
class Resources {
public:
    // The asset at that path that is a T, or null (an error line names a bad path; a missing
    // asset is silent, as callers test for null).
    template <class T>
    static Ref<T> Load(std::string_view path) {
        for (const Ref<Object>& candidate : LoadCandidates(path)) {
            if (auto asset = RefCast<T>(candidate)) return asset;
        }
        return {};
    }

    // Every asset under the folder (sub-folders included) that is a T, ordered by path.
    template <class T>
    static std::vector<Ref<T>> LoadAll(std::string_view folder) {
        std::vector<Ref<T>> out;
        for (const Ref<Object>& candidate : LoadFolder(folder)) {
            if (auto asset = RefCast<T>(candidate)) out.push_back(asset);
        }
        return out;
    }

    // Frees assets nothing references. Assets are small records here, so this only counts calls.
    static void UnloadUnusedAssets();
    static int unloadUnusedAssetsCount();

    // The file of a checked resource name with the given ending, or an empty path with `error`.
    static std::filesystem::path ResolveFile(std::string_view path, std::string_view ending, std::string& error);

    // For the content-file loaders: the object that `file`, now being loaded, builds, as soon as
    // it exists, so that references back to the file resolve to it.
    static void NoteObjectBeingLoaded(const std::filesystem::path& file, const Ref<Object>& object);

private:
    static std::vector<Ref<Object>> LoadCandidates(std::string_view path);
    static std::vector<Ref<Object>> LoadFolder(std::string_view folder);
};

}  // namespace engine
