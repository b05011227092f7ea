/*
 * Scene changes take one of two paths. LoadScene runs LoadNow at once, while the asynchronous
 * calls append a PendingOp that TickPending works off from a frame-start hook, ending in the same
 * LoadNow or in UnloadNow. Names are turned into build indices or handles when the call is made,
 * against a build list that is read on first use. The scenes themselves belong to SceneRegistry
 * and are mostly passed around here as integer handles, because event handlers and object code run
 * in the middle of these steps and can change what is loaded.
 */
#include "platform/scene/SceneManager.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/ObjectRegistry.h"
#include "platform/core/Reset.h"
#include "platform/io/Application.h"
#include "platform/io/Debug.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneRegistry.h"
#include "platform/time/PlayerLoop.h"
#include "platform/time/Time.h"

namespace engine {
namespace {

// One queued load or unload. `unload` decides which fields count: buildIndex and mode for a load,
// sceneHandle for an unload. The operation is shared with the caller, who watches it while the
// queue drives it.
struct PendingOp {
    std::shared_ptr<AsyncOperation> op;
    // Counts down only while the entry is at the front of the queue.
    int framesLeft = 0;
    bool unload = false;
    int buildIndex = -1;       // load
    LoadSceneMode mode = LoadSceneMode::Single;
    int sceneHandle = 0;       // unload
};

struct ManagerState {
    // No value means not read yet. A list that came out empty, even through a failed read, counts
    // as read, so the file is not tried again on each use.
    std::optional<std::vector<SceneEntry>> buildList;
    std::vector<PendingOp> pending;
    // Zero means TickPending has not been hooked into the player loop yet.
    int hookId = 0;
    int asyncFrames = 3;
};

// The state is built on first use, so code that runs during static initialization can already
// reach it.
ManagerState& M() {
    static ManagerState state;
    return state;
}

// Replacing the whole state makes the next use read the build list again, and sets hookId back to
// zero so that the next asynchronous call registers the hook anew.
ResetHook managerReset([] {
    M() = ManagerState{};
    SceneManager::sceneLoaded.Clear();
    SceneManager::sceneUnloaded.Clear();
    SceneManager::activeSceneChanged.Clear();
});

std::vector<SceneEntry> ReadBuildList() {
    std::vector<SceneEntry> list;
    const std::filesystem::path file = std::filesystem::path(Application::streamingAssetsPath()) / "scenes.json";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Debug::LogError("The scene list " + file.string() + " could not be read");
        return list;
    }
    // A missing key or a wrong type throws just as a syntax error does, so all of them end in the
    // one handler below.
    try {
        nlohmann::json doc = nlohmann::json::parse(in);
        for (const auto& item : doc.at("scenes")) {
            SceneEntry e;
            e.name = item.at("name").get<std::string>();
            e.file = item.at("file").get<std::string>();
            list.push_back(std::move(e));
        }
    } catch (const std::exception& e) {
        Debug::LogError("The scene list " + file.string() + " is malformed: " + e.what());
        // All or nothing: the position in the list is the build index, so entries read before the
        // error are not kept as a partial list.
        list.clear();
    }
    return list;
}

// Destroys every object of a scene and forgets the scene.
void UnloadNow(int handle) {
    SceneData* data = SceneRegistry::Find(handle);
    // A scene that is already gone is not an error. A queued unload can find its scene removed by
    // an earlier single-mode load.
    if (!data) return;
    // The roots as they are now. A root that an earlier one's teardown destroyed stays allocated
    // while the scope is open, and reads as dead. The root list is not compacted meanwhile: it is
    // emptied when its last root goes.
    ObjectRegistry::ScriptScope scope;
    SceneRegistry::RootWalk walk;
    // A copy is walked because destroying roots changes the scene's own list.
    std::vector<GameObject*> roots;
    roots.reserve(data->rootCount());
    for (GameObject* go : data->roots) {
        if (go) roots.push_back(go);
    }
    // The roots were made one after another and lie spread over memory too wide for the cache:
    // each is asked for a few steps ahead, then its components, then their side data and states.
    constexpr size_t kAhead = 8;
    const size_t n = roots.size();
    // With 20 roots, step 0 prefetches the memory of root 8, runs the first teardown stage for
    // root 4 and the second for root 2, then destroys root 0. Each root thus passes the stages in
    // that order before its own turn; the bounds checks drop the stages that would run past the
    // end.
    for (size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            __builtin_prefetch(roots[i + kAhead]);
            __builtin_prefetch(reinterpret_cast<const char*>(roots[i + kAhead]) + 64);
        }
        if (i + kAhead / 2 < n) roots[i + kAhead / 2]->PrefetchTeardown(0);
        if (i + kAhead / 4 < n) roots[i + kAhead / 4]->PrefetchTeardown(1);
        GameObject* go = roots[i];
        if (go->IsAlive()) ObjectRegistry::DestroyNow(go);
    }
    Scene scene(handle);
    // The order matters to handlers of sceneUnloaded: the scene can still be found, with its name
    // and path, but already reports that it is not loaded. Only after they have run is its record
    // removed, which leaves `data` dangling.
    data->isLoaded = false;
    SceneManager::sceneUnloaded.Raise(scene);
    SceneRegistry::Remove(handle);
}

// Makes a scene active and reports the change; choosing the scene that is already active raises
// nothing. The handle is set before the event, so a handler that asks for the active scene gets
// the new one.
void Activate(int handle) {
    int before = SceneRegistry::ActiveHandle();
    if (before == handle) return;
    SceneRegistry::SetActiveHandle(handle);
    ObjectRegistry::ScriptScope scope;
    SceneManager::activeSceneChanged.Raise(Scene(before), Scene(handle));
}

// Valid indices run from 0 to size - 1: with two scenes in the list 0 and 1 pass, while -1 and 2
// log an error naming the operation. Callers index the list without further checks afterwards.
bool ResolveBuildIndex(int buildIndex, const char* operation) {
    const auto& list = SceneManager::buildList();
    if (buildIndex >= 0 && static_cast<size_t>(buildIndex) < list.size()) return true;
    Debug::LogError(std::string(operation) + ": scene with build index " + std::to_string(buildIndex) +
                    " couldn't be loaded because it is not in the scene list");
    return false;
}

// Builds the scene with that build index. On failure nothing stays loaded of it; in single mode
// the old scenes are unloaded only once the new file has been read. With `releaseEarly` (no code
// of an engine object on the stack) the unloaded objects are freed before the new ones are made.
bool LoadNow(int buildIndex, LoadSceneMode mode, std::string& error, bool releaseEarly) {
    const SceneEntry& entry = SceneManager::buildList()[static_cast<size_t>(buildIndex)];
    std::filesystem::path file;
    // An entry with a build function needs no file. For the others the file is checked before
    // anything is unloaded, so a missing one leaves the current scenes as they are.
    if (!entry.build) {
        file = entry.file.is_absolute() ? entry.file
                                        : std::filesystem::path(Application::streamingAssetsPath()) / entry.file;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            error = "the scene file " + file.string() + (ec ? " cannot be read: " + ec.message() : " does not exist");
            return false;
        }
    }
    if (mode == LoadSceneMode::Single) {
        // The handles are copied first, since UnloadNow removes entries from the list being read.
        // The persistent scene is not in that list and so survives.
        std::vector<int> handles;
        for (auto& s : SceneRegistry::Loaded()) handles.push_back(s->handle);
        for (int h : handles) UnloadNow(h);
        if (releaseEarly) ObjectRegistry::ReleaseRetired();
    }
    // The scene must be created before the active handle is asked for: with no scene loaded, as
    // after the unloading above, ActiveHandle() would reset the registry and add an untitled
    // scene.
    SceneData& data = SceneRegistry::Create(entry.name, entry.file.string(), buildIndex);
    const int handle = data.handle;
    const int previousActive = SceneRegistry::ActiveHandle();
    // New objects made while building go into the new scene.
    SceneRegistry::SetActiveHandle(handle);
    bool ok = true;
    {
        // The batch spans the whole build, and a failed scene is torn down before the batch
        // closes.
        ActivationBatch batch;
        if (entry.build) {
            // Exceptions from scene code become an ordinary load failure with their text as the
            // reason.
            try {
                entry.build();
            } catch (const std::exception& e) {
                error = e.what();
                ok = false;
            }
        } else {
            ok = SceneFile::LoadInto(file, handle, error);
        }
        if (!ok) {
            UnloadNow(handle);
        }
    }
    if (!ok) {
        if (mode == LoadSceneMode::Single || !SceneRegistry::Find(previousActive)) {
            if (SceneRegistry::Loaded().empty()) SceneRegistry::Reset();
        } else {
            // A failed additive load gives the active role back to the scene that had it, instead
            // of leaving the choice to Remove(), which takes the first loaded one.
            SceneRegistry::SetActiveHandle(previousActive);
        }
        return false;
    }
    if (mode == LoadSceneMode::Single) {
        // Activate() compares with the registry's current handle and would return without an event
        // if the new scene were still set. Once the old scenes are gone the previous handle is
        // normally 0, so the event's first scene is then one that no longer exists.
        SceneRegistry::SetActiveHandle(previousActive);  // for the change event
        Activate(handle);
        Time::MarkLevelLoaded();
    } else {
        // An additive load leaves the active scene alone and raises no change event. The new scene
        // takes over only if the previous one does not exist, for example when nothing was loaded
        // before.
        SceneRegistry::SetActiveHandle(SceneRegistry::Find(previousActive) ? previousActive : handle);
    }
    ObjectRegistry::ScriptScope scope;
    SceneManager::sceneLoaded.Raise(Scene(handle), mode);
    return true;
}

// Operations run one after another in the order they were started; the front one advances a
// frame at a time and completes at the start of a frame, before Update and coroutines run.
void TickPending() {
    auto& m = M();
    if (m.pending.empty()) return;
    PendingOp& p = m.pending.front();
    if (p.framesLeft > 0) --p.framesLeft;
    if (!p.unload) {
        const float total = static_cast<float>(SceneManager::asyncLoadFrames());
        // Progress climbs to 0.9 and the rest is left for completion. With 3 frames the ticks give
        // 0.3, 0.6 and 0.9.
        p.op->SetProgress(0.9f * (1.0f - static_cast<float>(p.framesLeft) / total));
    }
    // A load whose activation is held back stays at the front with no frames left, and everything
    // queued behind it waits too. Unloads ignore that switch.
    if (p.framesLeft > 0 || (!p.unload && !p.op->allowSceneActivation())) return;
    // The entry is taken out of the queue before it runs: handlers and object code may start
    // further operations, and a push_back could move the vector's storage and invalidate `p`. At
    // most one operation finishes per tick, so two loads of 3 frames each take 6 frames.
    PendingOp done = std::move(p);
    m.pending.erase(m.pending.begin());
    if (done.unload) {
        UnloadNow(done.sceneHandle);
        done.op->Complete();
        return;
    }
    std::string error;
    // The queue runs from the loop's own frame-start pass: nothing of an engine object is below.
    if (LoadNow(done.buildIndex, done.mode, error, true)) {
        done.op->Complete();
    } else {
        Debug::LogError("Scene '" + SceneManager::buildList()[static_cast<size_t>(done.buildIndex)].name +
                        "' failed to load: " + error);
        done.op->Fail(error);
    }
}

// Called by each function that queues an operation; the hook is added once and then stays, since
// TickPending returns at once on an empty queue.
void EnsureHook() {
    auto& m = M();
    if (m.hookId == 0) m.hookId = PlayerLoop::AddHook(LoopPhase::FrameStart, TickPending);
}

// Gives callers an operation that has already failed, so they can treat it like any other and need
// no null check.
std::shared_ptr<AsyncOperation> Failed(std::string error) {
    auto op = std::make_shared<AsyncOperation>();
    op->Fail(std::move(error));
    return op;
}

}  // namespace

// ---- build list -------------------------------------------------------------------------

const std::vector<SceneEntry>& SceneManager::buildList() {
    auto& m = M();
    if (!m.buildList) m.buildList = ReadBuildList();
    return *m.buildList;
}

void SceneManager::SetBuildList(std::vector<SceneEntry> scenes) { M().buildList = std::move(scenes); }

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(buildList().size()); }

// The first match wins. With a duplicate name the later entry can be reached only by its index.
// Returns -1 if the name is not listed.
int SceneManager::BuildIndexOf(std::string_view name) {
    const auto& list = buildList();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int SceneManager::asyncLoadFrames() { return M().asyncFrames; }
// At least 1, because TickPending divides by this number.
void SceneManager::SetAsyncLoadFrames(int frames) { M().asyncFrames = std::max(1, frames); }

// ---- loading ----------------------------------------------------------------------------

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    int index = BuildIndexOf(name);
    if (index < 0) {
        Debug::LogError("Scene '" + std::string(name) +
                        "' couldn't be loaded because it is not in the scene list or the name is misspelt");
        return false;
    }
    return LoadScene(index, mode);
}

bool SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    if (!ResolveBuildIndex(buildIndex, "LoadScene")) return false;
    std::string error;
    // Old objects may be freed early only at script depth zero. When an object's own code asks for
    // the load, that object must outlive the call.
    if (LoadNow(buildIndex, mode, error, ObjectRegistry::scriptDepth() == 0)) return true;
    Debug::LogError("Scene '" + buildList()[static_cast<size_t>(buildIndex)].name + "' failed to load: " + error);
    return false;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    int index = BuildIndexOf(name);
    if (index < 0) {
        std::string error = "Scene '" + std::string(name) +
                            "' couldn't be loaded because it is not in the scene list or the name is misspelt";
        Debug::LogError(error);
        return Failed(error);
    }
    return LoadSceneAsync(index, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    if (!ResolveBuildIndex(buildIndex, "LoadSceneAsync")) {
        return Failed("build index " + std::to_string(buildIndex) + " is not in the scene list");
    }
    auto op = std::make_shared<AsyncOperation>();
    PendingOp p;
    p.op = op;
    // The frame count is fixed here; a later SetAsyncLoadFrames does not change how long this
    // operation takes.
    p.framesLeft = asyncLoadFrames();
    p.buildIndex = buildIndex;
    p.mode = mode;
    M().pending.push_back(std::move(p));
    EnsureHook();
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
    return UnloadSceneAsync(GetSceneByName(name));
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(int buildIndex) {
    return UnloadSceneAsync(GetSceneByBuildIndex(buildIndex));
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene scene) {
    SceneData* data = SceneRegistry::Find(scene.handle());
    if (!data || !data->isLoaded || SceneRegistry::IsPersistent(scene.handle())) {
        Debug::LogError("UnloadSceneAsync: the scene is not loaded");
        return Failed("the scene is not loaded");
    }
    // One scene has to remain to be the active one. The persistent scene does not count, as it is
    // not in Loaded().
    if (SceneRegistry::Loaded().size() <= 1) {
        Debug::LogError("Unloading the last loaded scene " + data->name + " is not supported");
        return Failed("the last loaded scene cannot be unloaded");
    }
    auto op = std::make_shared<AsyncOperation>();
    PendingOp p;
    p.op = op;
    // An unload is done on its first tick at the front of the queue, whatever asyncLoadFrames()
    // says.
    p.framesLeft = 1;
    p.unload = true;
    p.sceneHandle = scene.handle();
    M().pending.push_back(std::move(p));
    EnsureHook();
    return op;
}

// ---- enumeration ------------------------------------------------------------------------

Scene SceneManager::CreateScene(std::string name) {
    // A second scene of the same name could not be reached through GetSceneByName, which stops at
    // the first match. The new scene does not become active, and sceneLoaded is not raised.
    if (GetSceneByName(name).IsValid()) {
        Debug::LogError("A scene named " + name + " is already loaded");
        return {};
    }
    return Scene(SceneRegistry::Create(std::move(name)).handle);
}

int SceneManager::sceneCount() { return static_cast<int>(SceneRegistry::Loaded().size()); }

// Indices follow load order and shift down when an earlier scene is unloaded. Unlike the lookups
// below, a bad index throws.
Scene SceneManager::GetSceneAt(int index) {
    const auto& loaded = SceneRegistry::Loaded();
    if (index < 0 || static_cast<size_t>(index) >= loaded.size()) throw std::out_of_range("scene index out of range");
    return Scene(loaded[static_cast<size_t>(index)]->handle);
}

// If the same scene was loaded additively twice, this finds the older copy.
Scene SceneManager::GetSceneByName(std::string_view name) {
    for (auto& s : SceneRegistry::Loaded()) {
        if (s->name == name) return Scene(s->handle);
    }
    return {};
}

Scene SceneManager::GetSceneByBuildIndex(int buildIndex) {
    for (auto& s : SceneRegistry::Loaded()) {
        if (s->buildIndex == buildIndex) return Scene(s->handle);
    }
    return {};
}

Scene SceneManager::GetActiveScene() { return Scene(SceneRegistry::ActiveHandle()); }

bool SceneManager::SetActiveScene(Scene scene) {
    SceneData* data = SceneRegistry::Find(scene.handle());
    // The persistent scene can be found by its handle but may not become active. A scene in the
    // middle of its unload event is refused as well.
    if (!data || !data->isLoaded || SceneRegistry::IsPersistent(scene.handle())) {
        Debug::LogError("SetActiveScene: the scene is not loaded");
        return false;
    }
    Activate(scene.handle());
    return true;
}

void SceneManager::MoveGameObjectToScene(const Ref<GameObject>& object, Scene scene) {
    GameObject* go = object.get();
    SceneData* data = SceneRegistry::Find(scene.handle());
    if (!go || !data || !data->isLoaded) {
        Debug::LogError("MoveGameObjectToScene: the object or the scene is not valid");
        return;
    }
    // A child belongs to its parent's hierarchy and has no slot in a root list, so there would be
    // nothing to move.
    if (go->transform()->parentRaw()) {
        Debug::LogError("MoveGameObjectToScene: only root game objects can be moved", go);
        return;
    }
    // Removal comes first: it relies on the object's current scene and root slot, and AddRoot
    // overwrites the slot. The object ends up last among the target's roots, even when the target
    // is the scene it was already in.
    SceneRegistry::RemoveRoot(go->scene().handle(), go);
    SceneRegistry::AddRoot(scene.handle(), go);
    go->MoveToScene(scene.handle());
}

}  // namespace engine
