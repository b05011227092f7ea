/*
 * Holds weak handles and requests destruction of those still alive when the list is destroyed or
 * replaced by a move.
 */
#include "platform/core/OwnedObjects.h"

#include <algorithm>

namespace engine {

OwnedObjects& OwnedObjects::operator=(OwnedObjects&& other) noexcept {
    if (this != &other) {
        DestroyAll();
        objects_ = std::move(other.objects_);
        other.objects_.clear();
    }
    return *this;
}

void OwnedObjects::Add(const Ref<Object>& object) {
    if (!object) return;
    // Handles of objects destroyed elsewhere are dropped here, so a long-lived owner's list
    // doesn't fill up with them.
    std::erase_if(objects_, [](const Ref<Object>& owned) { return !owned; });
    if (std::find(objects_.begin(), objects_.end(), object) == objects_.end()) objects_.push_back(object);
}

void OwnedObjects::DestroyAll() {
    for (const Ref<Object>& object : objects_) {
        if (object) Object::Destroy(object);
    }
    objects_.clear();
}

}  // namespace engine
