#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Ref.h"

namespace engine {

class Transform;
struct Vector3;
struct Quaternion;

// Base of every engine object: game objects, components and assets. Objects are owned by the
// engine's registry and reached through Ref<T> handles. Game objects are made with
// GameObject::Create, components with GameObject::AddComponent, other objects with
// Object::Create<T>.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // A component's name is its game object's name.
    virtual const std::string& name() const { return name_ ? *name_ : EmptyName(); }
    virtual void SetName(std::string name);

    int GetInstanceID() const { return instanceId_; }

    // False once the object has been destroyed (the state every handle reads).
    bool IsAlive() const { return state_->alive; }
    const std::shared_ptr<ObjectState>& state() const { return state_; }

    // True while a Destroy request waits for the end of the frame (or its delay).
    bool IsDestroyRequested() const { return destroyRequested_; }

    // Creates an engine object owned by the registry.
    template <class T, class... Args>
    static Ref<T> Create(Args&&... args);

    // Destroys at the end of the frame, or `delay` seconds of scaled time later. The object
    // stays alive (and its handles non-null) until then.
    static void Destroy(const Ref<Object>& object, float delay = 0.0f);
    // Destroys at once.
    static void DestroyImmediate(const Ref<Object>& object);
    // Keeps a root game object (or the game object of a component) across single-mode loads.
    static void DontDestroyOnLoad(const Ref<Object>& object);

    // A deep copy of a game object (or of the game object of a component, returning the copy's
    // matching component) with every component and field value. References into the original
    // hierarchy point into the copy; references outside it are kept. The copy is named
    // "<name> (Clone)", placed at the root of the active scene or under `parent`, and gets Awake
    // and OnEnable as a loaded object does. Defined in GameObject.inl.
    template <class T>
    static Ref<T> Instantiate(const Ref<T>& original);
    template <class T>
    static Ref<T> Instantiate(const Ref<T>& original, const Ref<Transform>& parent, bool worldPositionStays = false);
    template <class T>
    static Ref<T> Instantiate(const Ref<T>& original, const Vector3& position, const Quaternion& rotation);
    template <class T>
    static Ref<T> Instantiate(const Ref<T>& original, const Vector3& position, const Quaternion& rotation,
                              const Ref<Transform>& parent);

    // The first component of type T on an active game object in the loaded scenes (load order, then
    // hierarchy order), or null. Defined in GameObject.h.
    template <class T>
    static Ref<T> FindObjectOfType(bool includeInactive = false);
    template <class T>
    static std::vector<Ref<T>> FindObjectsOfType(bool includeInactive = false);

protected:
    // The registry calls this once, when the object is really destroyed, before its handles
    // read null. Game objects and components run their messages and unlink here.
    virtual void OnObjectDestroyed() {}
    // A destruction request on its own is refused (with an error line) when this returns true.
    virtual bool RefuseDestroy() const { return false; }

private:
    friend class ObjectRegistry;
    static const std::string& EmptyName();
    // Held apart, and only once set: components read their game object's name instead, and
    // their size is what the player loop walks.
    std::unique_ptr<std::string> name_;
    int instanceId_;
    bool destroyRequested_ = false;
    std::shared_ptr<ObjectState> state_;
};

template <class T>
Ref<T> MakeRef(T* object) {
    return object ? Ref<T>(object, object->state()) : Ref<T>();
}

namespace detail {
// Hands ownership of a new object to the registry.
void AdoptObject(std::unique_ptr<Object> object);
}  // namespace detail

// Lets a class see each new instance made with its static type known (Object::Create,
// AddComponent, creation by type): a class with `template <class T> static void
// PrepareInstance(Base&)` gets it called with the most derived type.
template <class T>
void PrepareObject(T& object) {
    if constexpr (requires { T::template PrepareInstance<T>(object); }) T::template PrepareInstance<T>(object);
}

template <class T, class... Args>
Ref<T> Object::Create(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    PrepareObject(*owned);
    T* raw = owned.get();
    detail::AdoptObject(std::move(owned));
    return MakeRef(raw);
}

}  // namespace engine
