#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/scene/Scene.h"

namespace engine {

class Transform;

namespace detail {
// A game object's components in order. Up to three are kept in place (most objects have no
// more), so that making and destroying such an object allocates no list of its own.
class ComponentList {
public:
    ComponentList() = default;
    ~ComponentList() {
        if (capacity_ > kInline) delete[] heap_;
    }
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;

    Component* const* begin() const { return data(); }
    Component* const* end() const { return data() + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void push_back(Component* component) {
        if (size_ == capacity_) Grow();
        data()[size_++] = component;
    }
    void clear() { size_ = 0; }
    void erase(Component* component);

private:
    static constexpr uint32_t kInline = 3;
    Component* const* data() const { return capacity_ > kInline ? heap_ : inline_; }
    Component** data() { return capacity_ > kInline ? heap_ : inline_; }
    void Grow();

    union {
        Component* inline_[kInline];
        Component** heap_;
    };
    uint32_t size_ = 0;
    uint32_t capacity_ = kInline;
};
}  // namespace detail

// An object in a scene: a name, a tag, a layer, an active flag and an ordered list of
// components, the first of which is always its Transform.
class GameObject final : public Object {
public:
    // Use GameObject::Create; the constructor is public only for the registry.
    explicit GameObject(std::string name = "New Game Object");

    // A new active game object at the root of the active scene.
    static Ref<GameObject> Create(std::string name = "New Game Object");

    const Ref<Transform>& transform() const { return transform_; }

    void PrefetchTeardown(int level) const override;

    const std::string& name() const override { return name_; }
    void SetName(std::string name) override { name_ = std::move(name); }
    const std::string& tag() const { return *tag_; }
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return *tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer);
    // Counts layer changes of every object (systems that filter by layer compare it).
    static uint64_t layerChangeCount() { return s_layerChanges; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    Scene scene() const { return Scene(sceneHandle_); }

    // Adds a component of type T (default-constructed). On an active object its Awake and
    // OnEnable run before this returns.
    template <class T>
    Ref<T> AddComponent();

    // The first component of type T (a class or an interface it implements), or null.
    template <class T>
    Ref<T> GetComponent() const;
    template <class T>
    std::vector<Ref<T>> GetComponents() const;
    // Self first, then the children depth-first in sibling order. Inactive objects are skipped
    // unless asked for.
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;
    // Self first, then each parent in turn; inactive objects are skipped unless asked for.
    template <class T>
    Ref<T> GetComponentInParent(bool includeInactive = false) const;

    // Every component in order (the Transform first).
    std::vector<Ref<Component>> GetAllComponents() const;
    size_t componentCount() const { return components_.size(); }
    // The physics messages (MonoBehaviour::PhysicsMessage bits) that some behaviour of this
    // object takes, enabled or not: the physics world builds and sends no message that no
    // behaviour here takes. Worked out again after a component is added or removed.
    unsigned physicsMessageReceivers() const;

    // Calls the method registered under that name on every behaviour of this object.
    void SendMessage(std::string_view method, SendMessageOptions options = SendMessageOptions::RequireReceiver);
    void SendMessage(std::string_view method, std::any value,
                     SendMessageOptions options = SendMessageOptions::RequireReceiver);
    // The same on this object and every descendant.
    void BroadcastMessage(std::string_view method, std::any value = {},
                          SendMessageOptions options = SendMessageOptions::RequireReceiver);
    // The same on this object and every ancestor.
    void SendMessageUpwards(std::string_view method, std::any value = {},
                            SendMessageOptions options = SendMessageOptions::RequireReceiver);

    // The first active object with that name; a name with '/' is a path from a root object.
    static Ref<GameObject> Find(std::string_view name);
    static Ref<GameObject> FindWithTag(std::string_view tag);
    static Ref<GameObject> FindGameObjectWithTag(std::string_view tag) { return FindWithTag(tag); }
    static std::vector<Ref<GameObject>> FindGameObjectsWithTag(std::string_view tag);

    // Visits every game object of the loaded scenes (load order), then the persistent scene,
    // depth-first in hierarchy order. Stops when the visitor returns false.
    template <class F>
    static void ForEachInScenes(F&& visit);

    // Adopts a component made elsewhere (prefab and scene loading). Runs the life cycle as
    // AddComponent does.
    Component* AttachComponent(std::unique_ptr<Component> component);

protected:
    void OnObjectDestroyed() override;

private:
    friend class Object;
    friend class SceneManager;
    friend class Transform;
    friend class Component;
    friend class Behaviour;
    friend class ActivationBatch;
    friend class SceneRegistry;
    friend struct ComponentIndexAccess;

    static void ForEachInScenesImpl(const std::function<bool(GameObject&)>& visit);
    void RefreshActiveInHierarchy();
    void DeliverActivation();
    void DeliverDeactivation();
    void DeliverDestroyMessages();
    void RetireSubtree();
    void RemoveComponent(Component* component);
    void MoveToScene(int sceneHandle);

    template <class T>
    void CollectInChildren(std::vector<Ref<T>>& out, bool includeInactive, bool firstOnly) const;
    void SendToBehaviours(std::string_view method, const std::any* value, bool& received);

    std::string name_;
    const std::string* tag_;  // one shared copy per distinct tag (see SetTag)
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    mutable bool physicsReceiversKnown_ = false;
    mutable unsigned char physicsReceivers_ = 0;
    int sceneHandle_ = 0;
    int rootSlot_ = -1;  // slot in the scene's root list while a root
    Ref<Transform> transform_;
    detail::ComponentList components_;  // owned by the registry; removed when destroyed
    static inline uint64_t s_layerChanges = 0;
};

// While one exists, objects that become active wait with their Awake and OnEnable until the
// outermost batch ends; loaders use it so that every object of a scene or prefab exists, with its
// fields set, before the first Awake runs.
class ActivationBatch {
public:
    ActivationBatch();
    ~ActivationBatch();
    ActivationBatch(const ActivationBatch&) = delete;
    ActivationBatch& operator=(const ActivationBatch&) = delete;

    static bool active();
    static void Defer(Component* component);
};

}  // namespace engine

#include "platform/core/GameObject.inl"
