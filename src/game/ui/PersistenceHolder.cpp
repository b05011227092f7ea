/*
 * Hands the component to PersistentService as it wakes, and registers its type for reflection.
 */
#include "game/ui/PersistenceHolder.h"

#include "game/core/PersistentService.h"

namespace longhaul {

void PersistenceHolder::Awake() { PersistentService::KeepAcrossLoads(*this); }

ENGINE_REFLECT_DEFINE(PersistenceHolder, "PersistenceHolder", Base<MonoBehaviour>());

}  // namespace longhaul
