#pragma once
// Scales a fixed list of objects uniformly: the map sizes its markers with it when it switches
// between the full map and the minimap.
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class UniformScaler : public MonoBehaviour {
public:
    // The normal uniform scale, and the other one the map asks for.
    float scale = 1.0f;
    float alternateScale = 1.0f;
    std::vector<Ref<GameObject>> targets;

    // The first scaler of the loaded scenes, cached while it exists.
    static Ref<UniformScaler> GetInstance();

    // Every target at the normal scale.
    void ApplyScale();
    // A negative value means the alternate scale; any other is the scale itself.
    void ApplyScaleAlt(float s);
    // Every target gets the local scale (s, s, s); missing targets are passed over.
    void SetScale(float s);
};

ENGINE_REFLECT_DECLARE(UniformScaler);

}  // namespace longhaul
