#pragma once
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace engine {

class Object;

// Shared by an object and every handle to it; `alive` turns false when the object is
// really destroyed (end of frame after Destroy, or at once with DestroyImmediate).
struct ObjectState {
    bool alive = true;
};

// Thrown when game code reaches through a null handle.
class NullReferenceException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown when game code reaches through a handle whose object has been destroyed.
class MissingReferenceException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A weak handle to an engine object. A destroyed object reads as null through every handle:
// `if (ref)` is false and `ref == nullptr` is true. Copying is cheap; holding one never keeps
// the object alive. T may be an engine class or an interface that a component implements.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object, std::shared_ptr<ObjectState> state) : ptr_(object), state_(std::move(state)) {
        if (!ptr_) state_.reset();
    }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : ptr_(other.ptr_), state_(other.state_) {}

    // The object, or nullptr when the handle is empty or the object was destroyed.
    T* get() const { return state_ && state_->alive ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

    T* operator->() const { return &Deref(); }
    T& operator*() const { return Deref(); }

    // True when the handle once pointed at an object that is gone now.
    bool IsDestroyed() const { return state_ && !state_->alive; }

    // Identity: two handles are equal when they name the same object, or both read as null.
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return static_cast<const void*>(AsIdentity()) == static_cast<const void*>(other.AsIdentity());
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* other) const { return get() == other; }

    void reset() {
        ptr_ = nullptr;
        state_.reset();
    }

    const std::shared_ptr<ObjectState>& state() const { return state_; }

    // Identity pointer of the live object (its ObjectState), for hashing and comparison.
    const ObjectState* AsIdentity() const { return get() ? state_.get() : nullptr; }

private:
    template <class U>
    friend class Ref;

    T& Deref() const {
        if (!state_) throw NullReferenceException("Object reference not set to an instance of an object");
        if (!state_->alive) throw MissingReferenceException("The object has been destroyed but it is still being accessed");
        return *ptr_;
    }

    T* ptr_ = nullptr;
    std::shared_ptr<ObjectState> state_;
};

// Casts a handle the way `as` does: null when the object is not a U.
template <class U, class T>
Ref<U> RefCast(const Ref<T>& from) {
    return Ref<U>(dynamic_cast<U*>(from.get()), from.state());
}

}  // namespace engine
