#include "platform/core/ComponentIndex.h"
#include "platform/core/ComponentIndexHold.h"

#include <algorithm>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "platform/core/GameObject.h"
#include "platform/scene/SceneRegistry.h"

namespace engine {

struct ComponentIndexAccess {
    static int& Class(Component* c) { return c->Links().indexClass; }
    static int& Slot(Component* c) { return c->Links().indexSlot; }
    static GameObject* Owner(const Component* c) { return c->gameObject().get(); }
    static const detail::ComponentList& Components(const GameObject* go) { return go->components_; }
    static int Scene(const GameObject* go) { return go->sceneHandle_; }
    static int RootSlot(const GameObject* go) { return go->rootSlot_; }
};

namespace detail {
namespace {

using Access = ComponentIndexAccess;

// A removed instance leaves a null (so removal touches no other instance); the list never ends
// in one, and is compacted once the nulls are half of it.
struct ClassList {
    std::vector<Component*> items;
    size_t removed = 0;
};

struct IndexState {
    std::unordered_map<std::type_index, int> classes;
    // The same by the address of the type's type_info, which hashes without reading its name (a
    // type seen through another library's type_info gets an entry of its own, with the same class).
    std::unordered_map<const std::type_info*, int> byAddress;
    // Instances per class, unordered. Classes keep their number for the whole process, so that
    // the verdicts of a TypeQuery stay valid across resets.
    std::vector<ClassList> instances;
    int holds = 0;  // open ComponentIndexHold scopes
};

IndexState& S() {
    static IndexState state;
    return state;
}

// Position of an item in a list; the list is small (children of one object, its components).
template <class List, class T>
int PositionIn(const List& list, const T* item) {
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

void CompactIfDue(ClassList& list) {
    auto& items = list.items;
    if (list.removed <= 16 || list.removed * 2 <= items.size()) return;
    size_t kept = 0;
    for (Component* other : items) {
        if (!other) continue;
        Access::Slot(other) = static_cast<int>(kept);
        items[kept++] = other;
    }
    items.resize(kept);
    list.removed = 0;
}

}  // namespace

void ComponentIndex::Add(Component* c) {
    auto& s = S();
    const std::type_info& type = typeid(*c);
    auto known = s.byAddress.find(&type);
    int cls;
    if (known != s.byAddress.end()) {
        cls = known->second;
    } else {
        auto [it, added] = s.classes.try_emplace(std::type_index(type), static_cast<int>(s.instances.size()));
        if (added) s.instances.emplace_back();
        cls = it->second;
        s.byAddress.emplace(&type, cls);
    }
    auto& list = s.instances[static_cast<size_t>(cls)].items;
    list.push_back(c);
    Access::Class(c) = cls;
    Access::Slot(c) = static_cast<int>(list.size() - 1);
}

void ComponentIndex::Remove(Component* c) {
    const int cls = Access::Class(c);
    if (cls < 0) return;
    ClassList& list = S().instances[static_cast<size_t>(cls)];
    auto& items = list.items;
    const size_t slot = static_cast<size_t>(Access::Slot(c));
    Access::Class(c) = -1;
    Access::Slot(c) = -1;
    if (slot >= items.size() || items[slot] != c) return;
    items[slot] = nullptr;
    ++list.removed;
    while (!items.empty() && !items.back()) {
        items.pop_back();
        --list.removed;
    }
    if (S().holds == 0) CompactIfDue(list);
}

ComponentIndexHold::ComponentIndexHold() { ++S().holds; }

ComponentIndexHold::~ComponentIndexHold() {
    auto& s = S();
    if (--s.holds > 0) return;
    for (ClassList& list : s.instances) CompactIfDue(list);
}

void ComponentIndex::Clear() {
    for (auto& list : S().instances) {
        for (Component* c : list.items) {
            if (!c) continue;
            Access::Class(c) = -1;
            Access::Slot(c) = -1;
        }
        list.items.clear();
        list.removed = 0;
    }
}

std::vector<Component*> FindComponents(TypeQuery& query, bool includeInactive, bool firstOnly) {
    auto& s = S();
    if (query.verdicts.size() < s.instances.size()) query.verdicts.resize(s.instances.size(), -1);
    std::vector<Ranked> ranked;
    std::vector<int> key;
    for (size_t cls = 0; cls < s.instances.size(); ++cls) {
        const auto& list = s.instances[cls].items;
        if (list.empty()) continue;  // else its last entry is an instance
        signed char& verdict = query.verdicts[cls];
        if (verdict < 0) verdict = query.is(list.back()) ? 1 : 0;
        if (verdict == 0) continue;
        for (Component* c : list) {
            if (c && RankOf(c, includeInactive, key)) ranked.push_back({key, c});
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
