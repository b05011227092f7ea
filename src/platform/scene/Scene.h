#pragma once
#include <string>
#include <vector>

#include "platform/core/Ref.h"

namespace engine {

class GameObject;

// A value handle to a scene. A default-constructed or unloaded scene is not valid.
class Scene {
public:
    Scene() = default;
    explicit Scene(int handle) : handle_(handle) {}

    int handle() const { return handle_; }
    bool IsValid() const;
    const std::string& name() const;
    const std::string& path() const;
    int buildIndex() const;
    bool isLoaded() const;
    int rootCount() const;
    // Root game objects in their sibling order, without those hidden from the hierarchy
    // (HideFlags::HideInHierarchy); rootCount counts those too.
    std::vector<Ref<GameObject>> GetRootGameObjects() const;

    bool operator==(const Scene& other) const { return handle_ == other.handle_; }

private:
    int handle_ = 0;
};

}  // namespace engine
