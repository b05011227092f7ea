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
    // released at the end of the frame (or by ReleaseRetired), so a caller higher up the stack
    // stays valid.
    static void DestroyNow(Object* object);
    // Called at the end of every frame: due destructions, then release of retired objects.
    static void ProcessEndOfFrame(double scaledTime);
    // Releases the retired objects now. Only for callers that know no code of an engine object is
    // on the stack (a scene load at the top level or from the load queue).
    static void ReleaseRetired();

    // Marks code of engine objects on the stack (a frame, a message, an event of the platform):
    // while any is open, retired objects wait for the end of the frame.
    class ScriptScope {
    public:
        ScriptScope();
        ~ScriptScope();
        ScriptScope(const ScriptScope&) = delete;
        ScriptScope& operator=(const ScriptScope&) = delete;
    };
    static int scriptDepth();

    // Drops every object without running messages (platform reset).
    static void Clear();

    static size_t LiveCount();

private:
    static void Retire(Object* object);
    friend class GameObject;
    friend class Component;
};

}  // namespace engine
