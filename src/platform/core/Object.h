#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/core/Ref.h"

namespace engine {

class Transform;
struct Vector3;
struct Quaternion;

namespace detail {
// Memory for engine objects and what goes with them: pools by size class, so that objects made
// one after another lie side by side and freeing one is a push on a free list. Engine objects
// have pools of their own, apart from side data, shared states and routine frames, so that the
// objects the player loop walks are not interleaved with those. Thread-safe.
enum class PoolKind { Objects, Other };
void* PoolAllocate(std::size_t size, PoolKind kind = PoolKind::Other);
void PoolRelease(void* memory, std::size_t size, PoolKind kind = PoolKind::Other) noexcept;
// Bytes the pools took from the heap, and of those the bytes in blocks now handed out.
struct PoolUsage {
    std::size_t reserved = 0;
    std::size_t inUse = 0;
};
PoolUsage PoolUsed();

// What an object needs only now and then, held apart and made on first use, so that the part of
// an object the player loop walks stays small. Classes with side fields of their own derive from
// it (see Object::NewSide).
struct ObjectSide {
    virtual ~ObjectSide() = default;
    // Where Object::name keeps the name; null in the side data of classes that keep it elsewhere.
    virtual std::string* Name() { return nullptr; }

    static void* operator new(std::size_t size) { return PoolAllocate(size); }
    static void operator delete(void* memory, std::size_t size) noexcept { PoolRelease(memory, size); }
};

// The side data of objects other than game objects and components: their name.
struct NamedSide : ObjectSide {
    std::string* Name() override { return &name; }
    std::string name;
};
}  // namespace detail

// How an object is kept and shown. DontSave marks it transient: made at run time and written to
// no scene or asset. HideInHierarchy leaves it out of its scene's listing of root objects.
enum class HideFlags : unsigned char {
    None = 0,
    HideInHierarchy = 1,
    DontSave = 2,
    HideAndDontSave = HideInHierarchy | DontSave,
};
constexpr bool HasHideFlag(HideFlags flags, HideFlags flag) {
    return (static_cast<unsigned>(flags) & static_cast<unsigned>(flag)) == static_cast<unsigned>(flag);
}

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

    // Engine objects come from pools by size (see detail::PoolAllocate).
    static void* operator new(std::size_t size) { return detail::PoolAllocate(size, detail::PoolKind::Objects); }
    static void operator delete(void* memory, std::size_t size) noexcept {
        detail::PoolRelease(memory, size, detail::PoolKind::Objects);
    }
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    // The unsized global form: compilers without sized deallocation (clang's default) lack the
    // sized one.
    static void operator delete(void* memory, std::size_t /*size*/, std::align_val_t align) noexcept {
        ::operator delete(memory, align);
    }

    // A component's name is its game object's name.
    virtual const std::string& name() const {
        const std::string* n = side_ ? side_->Name() : nullptr;
        return n ? *n : EmptyName();
    }
    virtual void SetName(std::string name);

    int GetInstanceID() const { return instanceId_; }

    HideFlags hideFlags() const { return hideFlags_; }
    void SetHideFlags(HideFlags flags) { hideFlags_ = flags; }

    // False once the object has been destroyed (as the state every handle reads says; the object
    // keeps its own copy, so that asking reads nothing beyond it).
    bool IsAlive() const { return !retired_; }
    const std::shared_ptr<ObjectState>& state() const { return state_; }

    // True while a Destroy request waits for the end of the frame (or its delay).
    bool IsDestroyRequested() const { return destroyRequested_; }

    // Asks for the memory that destroying this object will touch beyond the object itself, a
    // level at a time: level 0 names what the object points at, level 1 what those point at. A
    // walk over many objects calls it a few steps ahead, so each level has come in when the next
    // one reads it. Only asks; changes nothing.
    virtual void PrefetchTeardown(int /*level*/) const {}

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
    // Asks for the side data and the shared state.
    void PrefetchOwnParts() const {
        __builtin_prefetch(side_.get());
        __builtin_prefetch(state_.get());
    }

    // The side data, made on first use as NewSide makes it. A class that overrides NewSide to
    // return a type derived from detail::ObjectSide may cast the result to that type.
    detail::ObjectSide& Side() const {
        if (!side_) side_ = NewSide();
        return *side_;
    }
    detail::ObjectSide* SideIfMade() const { return side_.get(); }
    virtual std::unique_ptr<detail::ObjectSide> NewSide() const { return std::make_unique<detail::NamedSide>(); }

    static const std::string& EmptyName();

private:
    friend class ObjectRegistry;
    std::shared_ptr<ObjectState> state_;
    mutable std::unique_ptr<detail::ObjectSide> side_;
    int instanceId_;
    int registrySlot_ = -1;  // place in the registry's table of live objects
    bool destroyRequested_ : 1 = false;
    bool retired_ : 1 = false;  // destroyed: its handles read null
    HideFlags hideFlags_ = HideFlags::None;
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
