#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"
#include "platform/scene/AsyncOperation.h"
#include "platform/scene/Scene.h"

namespace engine {

class GameObject;

enum class LoadSceneMode { Single, Additive };

// One scene of the build list: its name and its file in the content pack, or a function that
// builds its objects (scenes made in code).
struct SceneEntry {
    std::string name;
    std::filesystem::path file;
    std::function<void()> build;
};

// Loads, unloads and enumerates scenes. The build list (scene names, their build indices and
// files) comes from `scenes.json` of the content pack:
//     { "scenes": [ { "name": "Intro", "file": "scenes/Intro.scene.json" }, ... ] }
//
// A single-mode load destroys every object outside the persistent scene (objects kept with
// DontDestroyOnLoad) and makes the new scene active; an additive load keeps the loaded scenes.
// Either way the new objects get Awake and OnEnable (after all of them exist) before the load
// reports completion, and sceneLoaded is raised once per scene.
class SceneManager {
public:
    // Loads before returning. False (with an error line) when the scene is unknown or its file
    // does not load; nothing is unloaded then.
    static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static bool LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // Completes over asyncLoadFrames() frames; never null. An unknown scene gives an operation
    // that is already done and failed.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(int buildIndex);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene scene);

    // A new empty scene, loaded additively.
    static Scene CreateScene(std::string name);

    // Loaded scenes, without the persistent one.
    static int sceneCount();
    static Scene GetSceneAt(int index);
    static Scene GetSceneByName(std::string_view name);
    static Scene GetSceneByBuildIndex(int buildIndex);
    static Scene GetActiveScene();
    static bool SetActiveScene(Scene scene);
    // Moves a root game object into another loaded scene.
    static void MoveGameObjectToScene(const Ref<GameObject>& object, Scene scene);

    static inline Event<Scene, LoadSceneMode> sceneLoaded;
    static inline Event<Scene> sceneUnloaded;
    static inline Event<Scene, Scene> activeSceneChanged;

    // The build list. Read from the content pack on first use unless set.
    static int sceneCountInBuildSettings();
    static const std::vector<SceneEntry>& buildList();
    static void SetBuildList(std::vector<SceneEntry> scenes);
    static int BuildIndexOf(std::string_view name);

    // How many frames an asynchronous operation takes (at least 1; default 3).
    static int asyncLoadFrames();
    static void SetAsyncLoadFrames(int frames);
};

}  // namespace engine
