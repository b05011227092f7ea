#pragma once
// How the game finds its managers: never wired by reference, found when first needed and cached
// in a static slot. A slot holding a destroyed object reads as empty, so a manager destroyed by a
// scene load is searched for again on the next call and the new scene's object is picked up.
// Nothing is registered by a component's own Awake: a slot is filled by the first lookup.
#include <memory>
#include <string_view>

#include "game/Platform.h"

namespace longhaul {

// Find by type: the cached object, else the first active loaded T (cached, also when null).
template <class T>
Ref<T> FindCachedByType(Ref<T>& slot) {
    if (!slot) slot = Object::FindObjectOfType<T>();
    return slot;
}

// Find by name: the cached object, else the T component of the active object with that name.
// A found object without a T stores null; a failed lookup leaves the slot empty. Either way the
// next call searches again.
template <class T>
Ref<T> FindCachedByName(Ref<T>& slot, std::string_view objectName) {
    if (!slot) {
        Ref<GameObject> found = GameObject::Find(objectName);
        slot = found ? found->GetComponent<T>() : Ref<T>();
    }
    return slot;
}

// A handle slot of one type that the platform reset empties.
template <class T, class Tag = T>
Ref<T>& StaticInstanceSlot() {
    static Ref<T> slot;
    static ResetHook hook([] { slot.reset(); });
    return slot;
}

// Plain-class lazy singleton: the instance lives from its first use until the platform reset.
template <class T>
std::unique_ptr<T>& LazyInstanceSlot() {
    static std::unique_ptr<T> slot;
    static ResetHook hook([] { slot.reset(); });
    return slot;
}

// Base of scene managers found by type: `class GameManager : public SceneSingleton<GameManager>`.
template <class T>
class SceneSingleton : public MonoBehaviour {
public:
    // The cached manager, or the first active one loaded; null (searching again next time) when
    // none is loaded.
    static Ref<T> GetInstance() { return FindCachedByType(StaticInstanceSlot<T, SceneSingleton>()); }

    // Keeps this manager's game object across scene loads.
    void MakePersistent() { Object::DontDestroyOnLoad(gameObject()); }
};

}  // namespace longhaul
