/*
 * Finds the loaded tutorial window through a static slot and registers its abstract type for
 * reflection.
 */
#include "game/ui/TutorialPageView.h"

#include "game/core/SceneSingleton.h"

namespace longhaul {

Ref<TutorialPageView> TutorialPageView::GetInstance() { return FindCachedByType(StaticInstanceSlot<TutorialPageView>()); }

ENGINE_REFLECT_DEFINE(TutorialPageView, "TutorialPageView", Base<MonoBehaviour>());

}  // namespace longhaul
