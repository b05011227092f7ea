#include "game/ui/TutorialManager.h"

#include "game/core/SceneSingleton.h"

namespace longhaul {

Ref<TutorialManager> TutorialManager::GetInstance() { return FindCachedByType(StaticInstanceSlot<TutorialManager>()); }

ENGINE_REFLECT_DEFINE(TutorialManager, "TutorialManager", Base<MonoBehaviour>(),
                      Field("firstPageId", &TutorialManager::firstPageId));

}  // namespace longhaul
