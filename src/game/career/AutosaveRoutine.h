#pragma once
// Saves the current profile (GameManager::profile) at once and then every 30 seconds of game
// time while the component is enabled. A round without a current profile is skipped.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class AutosaveRoutine : public MonoBehaviour {
public:
    static constexpr float kIntervalSeconds = 30.0f;

    AutosaveRoutine() : wait_(kIntervalSeconds) {}

    // (Re)starts the autosave loop; OnDisable stops it.
    void OnEnable() override;
    void OnDisable() override;

private:
    IEnumerator Autosave();

    WaitForSeconds wait_;  // one wait, reused by every round
};

ENGINE_REFLECT_DECLARE(AutosaveRoutine);

}  // namespace longhaul
