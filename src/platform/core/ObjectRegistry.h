#pragma once
#include <memory>
#include <vector>

#include "platform/core/Object.h"

namespace engine {

// Owns every engine object and carries out destruction. Internal to the platform.
class ObjectRegistry {
public:
    static void Adopt(std::unique_ptr<Object> object);

    // Queues a destruction for the end of the frame (delay 0) or a later time.
    static void RequestDestroy(Object* object, float delay);
    // Runs the object's teardown and retires it: its handles read null from now on. Memory is
    // released at the end of the frame, so a caller higher up the stack stays valid.
    static void DestroyNow(Object* object);
    // Called at the end of every frame: due destructions, then release of retired objects.
    static void ProcessEndOfFrame(double scaledTime);

    // Drops every object without running messages (platform reset).
    static void Clear();

    static size_t LiveCount();

private:
    static void Retire(Object* object);
    friend class GameObject;
    friend class Component;
};

}  // namespace engine
