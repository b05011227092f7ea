#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Scene.h"

namespace engine {

// The scenes that exist and the root objects of each. Internal to the platform: game code uses
// SceneManager and Scene.
struct SceneData {
    int handle = 0;
    std::string name;
    std::string path;
    int buildIndex = -1;
    bool isLoaded = false;
    // Root objects in sibling order. A removed root leaves a null (each root knows its slot, so
    // removal is O(1)); the nulls are compacted away once they are half the list, or on demand.
    std::vector<GameObject*> roots;
    size_t removedRoots = 0;

    size_t rootCount() const { return roots.size() - removedRoots; }
};

class SceneRegistry {
public:
    // A new, loaded, empty scene, appended after the loaded scenes.
    static SceneData& Create(std::string name, std::string path = {}, int buildIndex = -1);
    static SceneData* Find(int handle);
    // Loaded scenes in load order, without the persistent scene.
    static const std::vector<std::unique_ptr<SceneData>>& Loaded();
    // The scene of objects kept across single-mode loads. It is not among Loaded().
    static SceneData& Persistent();
    static bool IsPersistent(int handle);
    // The hidden scene of prefab assets: its objects are never active and never found.
    static SceneData& AssetStore();
    static bool IsAssetStore(int handle);
    static int ActiveHandle();
    static void SetActiveHandle(int handle);
    // Forgets a scene; its objects must already be gone.
    static void Remove(int handle);

    static void AddRoot(int handle, GameObject* root, int index = -1);
    static void RemoveRoot(int handle, GameObject* root);
    // Takes the nulls of removed roots out of the list.
    static void CompactRoots(SceneData& scene);
    // The root's place among the scene's live roots.
    static int RootIndex(const SceneData& scene, const GameObject* root);
    // Moves a root to another place among the live roots (-1 or past the end: last).
    static void MoveRoot(SceneData& scene, GameObject* root, int index);

    // While one exists, the root lists are not compacted, so walks by slot stay valid.
    struct RootWalk {
        RootWalk();
        ~RootWalk();
        RootWalk(const RootWalk&) = delete;
        RootWalk& operator=(const RootWalk&) = delete;
    };

    // Back to one untitled, active scene.
    static void Reset();
};

}  // namespace engine
