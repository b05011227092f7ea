/*
 * Holds the records of all scenes and hands them out by integer handle. Each scene lists its roots
 * in slots, and each root remembers its slot, so a removal just leaves a null that is squeezed out
 * later; whatever shifts the list must renumber the slots. RootWalk counts open walks to put off
 * the compaction that removals would trigger. The Scene methods at the end hold no data of their
 * own but look up their handle on each call, so a stale Scene gives neutral answers instead of a
 * dangling pointer.
 */
#include "platform/scene/SceneRegistry.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Reset.h"

namespace engine {
namespace {

struct Registry {
    int walks = 0;  // RootWalk depth
    // Held by pointer so that a SceneData keeps its address when the vector grows or loses other
    // entries.
    std::vector<std::unique_ptr<SceneData>> loaded;
    std::unique_ptr<SceneData> persistent;
    std::unique_ptr<SceneData> assets;
    // Zero stands for no scene, since handles start at 1.
    int active = 0;
    int nextHandle = 1;
};

Registry& R() {
    static Registry r;
    return r;
}

// Every kind of scene takes its handle from the same counter, so the persistent and asset scenes
// never share a number with a loaded one. The scene counts as loaded from here on, before it has
// any objects.
std::unique_ptr<SceneData> MakeScene(std::string name, std::string path, int buildIndex) {
    auto scene = std::make_unique<SceneData>();
    scene->handle = R().nextHandle++;
    scene->name = std::move(name);
    scene->path = std::move(path);
    scene->buildIndex = buildIndex;
    scene->isLoaded = true;
    return scene;
}

}  // namespace

SceneData& SceneRegistry::Create(std::string name, std::string path, int buildIndex) {
    auto& r = R();
    r.loaded.push_back(MakeScene(std::move(name), std::move(path), buildIndex));
    return *r.loaded.back();
}

// Also finds the persistent and asset scenes, so callers that must exclude those have to test for
// them.
SceneData* SceneRegistry::Find(int handle) {
    auto& r = R();
    if (r.persistent && r.persistent->handle == handle) return r.persistent.get();
    if (r.assets && r.assets->handle == handle) return r.assets.get();
    for (auto& s : r.loaded) {
        if (s->handle == handle) return s.get();
    }
    return nullptr;
}

const std::vector<std::unique_ptr<SceneData>>& SceneRegistry::Loaded() { return R().loaded; }

// Made on first use; IsPersistent() only looks and does not create it.
SceneData& SceneRegistry::Persistent() {
    auto& r = R();
    if (!r.persistent) r.persistent = MakeScene("DontDestroyOnLoad", {}, -1);
    return *r.persistent;
}

SceneData& SceneRegistry::AssetStore() {
    auto& r = R();
    if (!r.assets) r.assets = MakeScene("Prefab assets", {}, -1);
    return *r.assets;
}

bool SceneRegistry::IsAssetStore(int handle) { return R().assets && R().assets->handle == handle; }

bool SceneRegistry::IsPersistent(int handle) { return R().persistent && R().persistent->handle == handle; }

int SceneRegistry::ActiveHandle() {
    auto& r = R();
    // Asking for the active scene with none loaded has a side effect: the registry is reset to one
    // untitled scene.
    if (r.loaded.empty()) Reset();
    return r.active;
}

// Neither checks the handle nor raises an event.
void SceneRegistry::SetActiveHandle(int handle) { R().active = handle; }

void SceneRegistry::Remove(int handle) {
    auto& r = R();
    r.loaded.erase(std::remove_if(r.loaded.begin(), r.loaded.end(), [&](auto& s) { return s->handle == handle; }),
                   r.loaded.end());
    // The oldest scene left takes over without an event. With scenes 3 and 5 loaded and 3 active,
    // removing 3 makes 5 active.
    if (r.active == handle) r.active = r.loaded.empty() ? 0 : r.loaded.front()->handle;
}

namespace {
// With 40 slots, 20 nulls are not enough (40 > 40 fails) but 21 are. The floor of 16 spares short
// lists from being compacted over a few removals.
bool CompactionDue(const SceneData& scene) { return scene.removedRoots > 16 && scene.removedRoots * 2 > scene.roots.size(); }
}  // namespace

// Removals while a walk holds the lists leave their nulls (many removals in a row do not move the
// roots that are left again and again); the last walk to end compacts the lists that need it.
SceneRegistry::RootWalk::RootWalk() { ++R().walks; }
SceneRegistry::RootWalk::~RootWalk() {
    auto& r = R();
    // Walks can nest; only the outermost one to end does the work.
    if (--r.walks > 0) return;
    // Removals while the lists were held may have left more nulls than live roots.
    for (auto& scene : r.loaded) {
        if (CompactionDue(*scene)) CompactRoots(*scene);
    }
    for (SceneData* scene : {r.persistent.get(), r.assets.get()}) {
        if (scene && CompactionDue(*scene)) CompactRoots(*scene);
    }
}

// Closes the gaps in place and keeps the order: A, null, B, null becomes A, B, with B's slot going
// from 2 to 1.
void SceneRegistry::CompactRoots(SceneData& scene) {
    if (scene.removedRoots == 0) return;
    auto& roots = scene.roots;
    size_t out = 0;
    for (GameObject* go : roots) {
        if (!go) continue;
        go->rootSlot_ = static_cast<int>(out);
        roots[out++] = go;
    }
    roots.resize(out);
    scene.removedRoots = 0;
}

void SceneRegistry::AddRoot(int handle, GameObject* root, int index) {
    SceneData* scene = Find(handle);
    if (!scene) return;
    auto& roots = scene->roots;
    // The index counts live roots, not slots. Appending needs no compaction, as the nulls in
    // between do not affect the order.
    if (index < 0 || static_cast<size_t>(index) >= scene->rootCount()) {
        root->rootSlot_ = static_cast<int>(roots.size());
        roots.push_back(root);
        return;
    }
    // Without nulls, slot and live index are the same, so the index can be used as a position.
    // Roots from there on move up by one and are renumbered.
    CompactRoots(*scene);
    roots.insert(roots.begin() + index, root);
    for (size_t i = static_cast<size_t>(index); i < roots.size(); ++i) roots[i]->rootSlot_ = static_cast<int>(i);
}

void SceneRegistry::RemoveRoot(int handle, GameObject* root) {
    SceneData* scene = Find(handle);
    if (!scene) return;
    auto& roots = scene->roots;
    const int slot = root->rootSlot_;
    // Covers an object that is not a root of this scene or was already removed: its slot does not
    // point back to it, and nothing changes.
    if (slot < 0 || static_cast<size_t>(slot) >= roots.size() || roots[static_cast<size_t>(slot)] != root) return;
    roots[static_cast<size_t>(slot)] = nullptr;
    root->rootSlot_ = -1;
    ++scene->removedRoots;
    // This happens even during a walk, so a walk by slot has to check the list's size at each
    // step.
    if (scene->removedRoots == roots.size()) {
        roots.clear();
        scene->removedRoots = 0;
    } else if (R().walks == 0 && CompactionDue(*scene)) {
        CompactRoots(*scene);
    }
}

int SceneRegistry::RootIndex(const SceneData& scene, const GameObject* root) {
    const int slot = root->rootSlot_;
    if (slot < 0 || static_cast<size_t>(slot) >= scene.roots.size() || scene.roots[static_cast<size_t>(slot)] != root) return -1;
    if (scene.removedRoots == 0) return slot;
    int index = 0;
    // Counts the live roots in front: in A, null, B the root B has slot 2 but index 1.
    for (int i = 0; i < slot; ++i) index += scene.roots[static_cast<size_t>(i)] ? 1 : 0;
    return index;
}

void SceneRegistry::MoveRoot(SceneData& scene, GameObject* root, int index) {
    CompactRoots(scene);
    auto& roots = scene.roots;
    roots.erase(std::remove(roots.begin(), roots.end(), root), roots.end());
    // The index applies to the list without the moved root. Moving A to 1 in A, B, C gives B, A,
    // C; moving it to 2 gives B, C, A.
    size_t at = index < 0 || static_cast<size_t>(index) > roots.size() ? roots.size() : static_cast<size_t>(index);
    roots.insert(roots.begin() + static_cast<std::ptrdiff_t>(at), root);
    for (size_t i = 0; i < roots.size(); ++i) roots[i]->rootSlot_ = static_cast<int>(i);
}

// Drops the records only; the root lists hold plain pointers, so no object is destroyed here.
// nextHandle keeps counting, so a Scene kept from before cannot match a new one.
void SceneRegistry::Reset() {
    auto& r = R();
    r.loaded.clear();
    r.persistent.reset();
    r.assets.reset();
    r.loaded.push_back(MakeScene("Untitled", {}, -1));
    r.active = r.loaded.back()->handle;
}

// ---- Scene ------------------------------------------------------------------------------

namespace {
// The getters return references, so an unknown scene needs a string that outlives the call.
const std::string kEmpty;
}

bool Scene::IsValid() const { return SceneRegistry::Find(handle_) != nullptr; }

const std::string& Scene::name() const {
    SceneData* s = SceneRegistry::Find(handle_);
    return s ? s->name : kEmpty;
}

const std::string& Scene::path() const {
    SceneData* s = SceneRegistry::Find(handle_);
    return s ? s->path : kEmpty;
}

int Scene::buildIndex() const {
    SceneData* s = SceneRegistry::Find(handle_);
    return s ? s->buildIndex : -1;
}

bool Scene::isLoaded() const {
    SceneData* s = SceneRegistry::Find(handle_);
    return s && s->isLoaded;
}

int Scene::rootCount() const {
    SceneData* s = SceneRegistry::Find(handle_);
    return s ? static_cast<int>(s->rootCount()) : 0;
}

std::vector<Ref<GameObject>> Scene::GetRootGameObjects() const {
    std::vector<Ref<GameObject>> out;
    if (SceneData* s = SceneRegistry::Find(handle_)) {
        out.reserve(s->rootCount());
        for (GameObject* go : s->roots) {
            // Hidden roots are left out, so the result can be shorter than rootCount().
            if (go && !HasHideFlag(go->hideFlags(), HideFlags::HideInHierarchy)) out.push_back(MakeRef(go));
        }
    }
    return out;
}

}  // namespace engine
