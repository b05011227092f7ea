/*
 * Runs a coroutine that hands the current profile to a background save, then waits and repeats
 * until the component is disabled.
 */
#include "game/career/AutosaveRoutine.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/SaveStore.h"

namespace longhaul {

void AutosaveRoutine::OnEnable() {
    // Stops a loop still running, so enabling again never leaves two side by side.
    StopAllCoroutines();
    StartCoroutine(Autosave());
}

void AutosaveRoutine::OnDisable() { StopAllCoroutines(); }

IEnumerator AutosaveRoutine::Autosave() {
    for (;;) {
        // Looked up anew each round, because the profile may change between saves.
        CareerState* manager = CareerContext::Get();
        if (manager && manager->profile) SaveStore::GetInstance().SaveProfileInBackground(manager->profile);
        co_yield wait_;
    }
}

ENGINE_REFLECT_DEFINE(AutosaveRoutine, "AutosaveRoutine", Base<MonoBehaviour>());

}  // namespace longhaul
