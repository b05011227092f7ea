#pragma once
// Holds the engine's target frame rate at targetFrameRate for the whole process; it lives on a
// persistent start-up object.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class FrameRateKeeper : public MonoBehaviour {
public:
    static constexpr int kDefaultTargetFrameRate = 30;

    int targetFrameRate = kDefaultTargetFrameRate;

    // Keeps its object across scene loads.
    void Awake() override;
    // Puts the engine's target frame rate back whenever something else changed it.
    void Update() override;
};

ENGINE_REFLECT_DECLARE(FrameRateKeeper);

}  // namespace longhaul
