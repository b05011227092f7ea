// Template definitions of GameObject and Component; included by GameObject.h.
#pragma once
#include <functional>

#include "platform/core/ComponentIndex.h"
#include "platform/core/Transform.h"

namespace engine {

template <class T>
Ref<T> GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a component type");
    static_assert(!std::is_same_v<T, Transform>, "every game object already has a Transform");
    auto owned = std::make_unique<T>();
    PrepareObject(*owned);
    T* raw = owned.get();
    AttachComponent(std::move(owned));
    return raw->IsAlive() ? MakeRef(raw) : Ref<T>();
}

template <class T>
Ref<T> GameObject::GetComponent() const {
    for (Component* c : components_) {
        if (auto* t = dynamic_cast<T*>(c)) return Ref<T>(t, c->state());
    }
    return {};
}

template <class T>
std::vector<Ref<T>> GameObject::GetComponents() const {
    std::vector<Ref<T>> out;
    for (Component* c : components_) {
        if (auto* t = dynamic_cast<T*>(c)) out.emplace_back(t, c->state());
    }
    return out;
}

template <class T>
void GameObject::CollectInChildren(std::vector<Ref<T>>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (Component* c : components_) {
        if (auto* t = dynamic_cast<T*>(c)) {
            out.emplace_back(t, c->state());
            if (firstOnly) return;
        }
    }
    for (Transform* child : transform_.get()->children()) {
        child->gameObject()->CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
Ref<T> GameObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<Ref<T>> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? Ref<T>() : out.front();
}

template <class T>
std::vector<Ref<T>> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<Ref<T>> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
Ref<T> GameObject::GetComponentInParent(bool includeInactive) const {
    for (Transform* t = transform_.get(); t; t = t->parentRaw()) {
        GameObject& go = *t->gameObject();
        if (!includeInactive && !go.activeInHierarchy()) continue;
        if (auto found = go.GetComponent<T>()) return found;
    }
    return {};
}

template <class F>
void GameObject::ForEachInScenes(F&& visit) {
    ForEachInScenesImpl(std::function<bool(GameObject&)>(std::forward<F>(visit)));
}

// Instantiation (scene/Instantiate.cpp does the copying).
struct InstantiateOptions {
    const Transform* parent = nullptr;
    bool worldPositionStays = false;
    bool hasPose = false;
    Vector3 position{};
    Quaternion rotation = Quaternion::identity;
};
Ref<Object> InstantiateObject(const Ref<Object>& original, const InstantiateOptions& options);

template <class T>
Ref<T> Object::Instantiate(const Ref<T>& original) {
    return RefCast<T>(InstantiateObject(original, {}));
}
template <class T>
Ref<T> Object::Instantiate(const Ref<T>& original, const Ref<Transform>& parent, bool worldPositionStays) {
    InstantiateOptions o;
    o.parent = parent.get();
    o.worldPositionStays = worldPositionStays;
    return RefCast<T>(InstantiateObject(original, o));
}
template <class T>
Ref<T> Object::Instantiate(const Ref<T>& original, const Vector3& position, const Quaternion& rotation) {
    InstantiateOptions o;
    o.hasPose = true;
    o.position = position;
    o.rotation = rotation;
    return RefCast<T>(InstantiateObject(original, o));
}
template <class T>
Ref<T> Object::Instantiate(const Ref<T>& original, const Vector3& position, const Quaternion& rotation,
                           const Ref<Transform>& parent) {
    InstantiateOptions o;
    o.parent = parent.get();
    o.hasPose = true;
    o.position = position;
    o.rotation = rotation;
    return RefCast<T>(InstantiateObject(original, o));
}

template <class T>
Ref<T> Component::GetComponent() const { return gameObject()->GetComponent<T>(); }
template <class T>
std::vector<Ref<T>> Component::GetComponents() const { return gameObject()->GetComponents<T>(); }
template <class T>
Ref<T> Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject()->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<Ref<T>> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject()->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
Ref<T> Component::GetComponentInParent() const { return gameObject()->GetComponentInParent<T>(); }

namespace detail {
template <class T>
TypeQuery& QueryFor() {
    static TypeQuery query([](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
    return query;
}
}  // namespace detail

// Both go through the index of components by class: the cost follows the matches, not the scene.
template <class T>
std::vector<Ref<T>> Object::FindObjectsOfType(bool includeInactive) {
    std::vector<Component*> found = detail::FindComponents(detail::QueryFor<T>(), includeInactive, false);
    std::vector<Ref<T>> out;
    out.reserve(found.size());
    for (Component* c : found) out.emplace_back(dynamic_cast<T*>(c), c->state());
    return out;
}

template <class T>
Ref<T> Object::FindObjectOfType(bool includeInactive) {
    std::vector<Component*> found = detail::FindComponents(detail::QueryFor<T>(), includeInactive, true);
    if (found.empty()) return {};
    return Ref<T>(dynamic_cast<T*>(found.front()), found.front()->state());
}

}  // namespace engine
