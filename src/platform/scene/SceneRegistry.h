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
    std::vector<GameObject*> roots;  // sibling order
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

    // Back to one untitled, active scene.
    static void Reset();
};

}  // namespace engine
