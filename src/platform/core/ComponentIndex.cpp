#include "platform/core/ComponentIndex.h"

#include <algorithm>
#include <typeindex>
#include <unordered_map>

#include "platform/core/GameObject.h"
#include "platform/scene/SceneRegistry.h"

namespace engine {

struct ComponentIndexAccess {
    static int& Class(Component* c) { return c->indexClass_; }
    static int& Slot(Component* c) { return c->indexSlot_; }
    static GameObject* Owner(const Component* c) { return c->gameObject_.get(); }
    static const std::vector<Component*>& Components(const GameObject* go) { return go->components_; }
    static int Scene(const GameObject* go) { return go->sceneHandle_; }
    static int RootSlot(const GameObject* go) { return go->rootSlot_; }
};

namespace detail {
namespace {

using Access = ComponentIndexAccess;

struct IndexState {
    std::unordered_map<std::type_index, int> classes;
    // Instances per class, unordered. Classes keep their number for the whole process, so that
    // the verdicts of a TypeQuery stay valid across resets.
    std::vector<std::vector<Component*>> instances;
};

IndexState& S() {
    static IndexState state;
    return state;
}

// Position of an item in a list; the list is small (children of one object, its components).
template <class T>
int PositionIn(const std::vector<T*>& list, const T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

struct Ranked {
    std::vector<int> key;  // scene rank, root slot, child positions, -1, component position
    Component* component;
};

// The component's place in the scene walk, or false when the walk does not meet it.
bool RankOf(Component* c, bool includeInactive, std::vector<int>& key) {
    GameObject* go = Access::Owner(c);
    if (!go || !go->IsAlive()) return false;
    if (!includeInactive && !go->activeInHierarchy()) return false;
    const int handle = Access::Scene(go);
    int sceneRank = -1;
    const auto& loaded = SceneRegistry::Loaded();
    for (size_t i = 0; i < loaded.size(); ++i) {
        if (loaded[i]->handle == handle) {
            sceneRank = static_cast<int>(i);
            break;
        }
    }
    if (sceneRank < 0) {
        if (!SceneRegistry::IsPersistent(handle)) return false;  // the asset store or no scene
        sceneRank = static_cast<int>(loaded.size());
    }
    key.clear();
    // Read backwards: an object's components (after -1, lower than any child) come before its
    // children.
    key.push_back(PositionIn(Access::Components(go), c));
    key.push_back(-1);
    const Transform* t = go->transform().get();
    while (const Transform* parent = t->parentRaw()) {
        key.push_back(PositionIn(parent->children(), t));
        t = parent;
    }
    const GameObject* root = t->gameObject().get();
    SceneData* scene = SceneRegistry::Find(handle);
    if (!root || !scene || SceneRegistry::RootIndex(*scene, root) < 0) return false;
    key.push_back(Access::RootSlot(root));
    key.push_back(sceneRank);
    std::reverse(key.begin(), key.end());
    return true;
}

}  // namespace

void ComponentIndex::Add(Component* c) {
    auto& s = S();
    auto [it, added] = s.classes.try_emplace(std::type_index(typeid(*c)), static_cast<int>(s.instances.size()));
    if (added) s.instances.emplace_back();
    auto& list = s.instances[static_cast<size_t>(it->second)];
    Access::Class(c) = it->second;
    Access::Slot(c) = static_cast<int>(list.size());
    list.push_back(c);
}

void ComponentIndex::Remove(Component* c) {
    const int cls = Access::Class(c);
    if (cls < 0) return;
    auto& list = S().instances[static_cast<size_t>(cls)];
    const size_t slot = static_cast<size_t>(Access::Slot(c));
    Access::Class(c) = -1;
    Access::Slot(c) = -1;
    if (slot >= list.size() || list[slot] != c) return;
    // The lists are unordered, so the last one takes the free slot.
    list[slot] = list.back();
    Access::Slot(list[slot]) = static_cast<int>(slot);
    list.pop_back();
}

void ComponentIndex::Clear() {
    for (auto& list : S().instances) {
        for (Component* c : list) {
            Access::Class(c) = -1;
            Access::Slot(c) = -1;
        }
        list.clear();
    }
}

std::vector<Component*> FindComponents(TypeQuery& query, bool includeInactive, bool firstOnly) {
    auto& s = S();
    if (query.verdicts.size() < s.instances.size()) query.verdicts.resize(s.instances.size(), -1);
    std::vector<Ranked> ranked;
    std::vector<int> key;
    for (size_t cls = 0; cls < s.instances.size(); ++cls) {
        const auto& list = s.instances[cls];
        if (list.empty()) continue;
        signed char& verdict = query.verdicts[cls];
        if (verdict < 0) verdict = query.is(list.front()) ? 1 : 0;
        if (verdict == 0) continue;
        for (Component* c : list) {
            if (RankOf(c, includeInactive, key)) ranked.push_back({key, c});
        }
    }
    auto before = [](const Ranked& a, const Ranked& b) { return a.key < b.key; };
    std::vector<Component*> out;
    if (firstOnly) {
        if (!ranked.empty()) out.push_back(std::min_element(ranked.begin(), ranked.end(), before)->component);
        return out;
    }
    std::sort(ranked.begin(), ranked.end(), before);
    out.reserve(ranked.size());
    for (auto& r : ranked) out.push_back(r.component);
    return out;
}

}  // namespace detail
}  // namespace engine
