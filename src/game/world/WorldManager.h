#pragma once
// The floating origin: scene positions are absolute positions minus the origin offset. So far
// only the offset and the two conversions are here; the origin shift and the world streaming come
// with the world.
#include "game/Platform.h"
#include "game/core/SceneSingleton.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class WorldManager : public SceneSingleton<WorldManager> {
public:
    Vector3 originOffset;

    // The scene position of an absolute position (the offset is zero without a world manager).
    static Vector3 ToLocal(const Vector3& absolute) { return absolute - Offset(); }
    static Vector3 ToLocal(float x, float y, float z) { return ToLocal(Vector3(x, y, z)); }
    // The absolute position of a scene position.
    static Vector3 ToWorld(const Vector3& scene) { return scene + Offset(); }
    static Vector3 ToWorld(float x, float y, float z) { return ToWorld(Vector3(x, y, z)); }

private:
    static Vector3 Offset() {
        Ref<WorldManager> manager = GetInstance();
        return manager ? manager->originOffset : Vector3();
    }
};

ENGINE_REFLECT_DECLARE(WorldManager);

}  // namespace longhaul
