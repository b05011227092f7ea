#pragma once
// Engine objects that a plain record made for itself (a texture, a sprite) and that go with it:
// they are destroyed when the owner goes away. A copy of the owner owns none of them; a move
// hands them over.
#include <vector>

#include "platform/core/Object.h"

namespace engine {

class OwnedObjects {
public:
    OwnedObjects() = default;
    OwnedObjects(const OwnedObjects&) {}
    OwnedObjects& operator=(const OwnedObjects&) { return *this; }
    OwnedObjects(OwnedObjects&& other) noexcept : objects_(std::move(other.objects_)) { other.objects_.clear(); }
    OwnedObjects& operator=(OwnedObjects&& other) noexcept;
    // Destroys every owned object that is still alive (at the end of the frame).
    ~OwnedObjects() { DestroyAll(); }

    // Takes ownership; an empty or dead handle is ignored, an object already owned is kept once.
    void Add(const Ref<Object>& object);
    void DestroyAll();
    size_t size() const { return objects_.size(); }

private:
    std::vector<Ref<Object>> objects_;
};

}  // namespace engine
