#include "platform/scene/SceneRegistry.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Reset.h"

namespace engine {
namespace {

struct Registry {
    std::vector<std::unique_ptr<SceneData>> loaded;
    std::unique_ptr<SceneData> persistent;
    std::unique_ptr<SceneData> assets;
    int active = 0;
    int nextHandle = 1;
};

Registry& R() {
    static Registry r;
    return r;
}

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
    if (r.loaded.empty()) Reset();
    return r.active;
}

void SceneRegistry::SetActiveHandle(int handle) { R().active = handle; }

void SceneRegistry::Remove(int handle) {
    auto& r = R();
    r.loaded.erase(std::remove_if(r.loaded.begin(), r.loaded.end(), [&](auto& s) { return s->handle == handle; }),
                   r.loaded.end());
    if (r.active == handle) r.active = r.loaded.empty() ? 0 : r.loaded.front()->handle;
}

void SceneRegistry::AddRoot(int handle, GameObject* root, int index) {
    SceneData* scene = Find(handle);
    if (!scene) return;
    auto& roots = scene->roots;
    if (index < 0 || static_cast<size_t>(index) >= roots.size()) roots.push_back(root);
    else roots.insert(roots.begin() + index, root);
}

void SceneRegistry::RemoveRoot(int handle, GameObject* root) {
    SceneData* scene = Find(handle);
    if (!scene) return;
    auto& roots = scene->roots;
    roots.erase(std::remove(roots.begin(), roots.end(), root), roots.end());
}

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
    return s ? static_cast<int>(s->roots.size()) : 0;
}

std::vector<Ref<GameObject>> Scene::GetRootGameObjects() const {
    std::vector<Ref<GameObject>> out;
    if (SceneData* s = SceneRegistry::Find(handle_)) {
        for (GameObject* go : s->roots) out.push_back(MakeRef(go));
    }
    return out;
}

}  // namespace engine
