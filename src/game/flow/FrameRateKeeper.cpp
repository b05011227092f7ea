/*
 * Keeps one frame rate in force by surviving scene loads and comparing the engine's value with its
 * own field on each Update.
 */
#include "game/flow/FrameRateKeeper.h"

namespace longhaul {

void FrameRateKeeper::Awake() { Object::DontDestroyOnLoad(gameObject()); }

void FrameRateKeeper::Update() {
    if (Application::targetFrameRate != targetFrameRate) Application::targetFrameRate = targetFrameRate;
}

ENGINE_REFLECT_DEFINE(FrameRateKeeper, "FrameRateKeeper", Base<MonoBehaviour>(),
                      Field("targetFrameRate", &FrameRateKeeper::targetFrameRate));

}  // namespace longhaul
