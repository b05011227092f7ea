#include "game/ui/TutorialManager.h"

#include <algorithm>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerProfile.h"
#include "game/career/ShownHintsRecord.h"
#include "game/career/TutorialProgress.h"
#include "game/core/SceneSingleton.h"
#include "game/events/GameEvents.h"

namespace longhaul {

Ref<TutorialManager> TutorialManager::GetInstance() { return FindCachedByType(StaticInstanceSlot<TutorialManager>()); }

void TutorialManager::Awake() {
    TutorialProgress::SetRoutesUnlockedQuery(&TutorialManager::AreRoutesUnlocked);
    TutorialProgress::SetPageRequest(&TutorialManager::ShowTutorial);
}

void TutorialManager::OnEnable() { GameEvents::AddOnCurrentJobChanged(this, &TutorialManager::OnCurrentJobChanged); }

void TutorialManager::OnDisable() { GameEvents::RemoveOnCurrentJobChanged(this, &TutorialManager::OnCurrentJobChanged); }

void TutorialManager::OnCurrentJobChanged(std::shared_ptr<DeliveryJob>) { StartFirstTutorial(); }

bool TutorialManager::AreRoutesUnlocked() {
    Ref<TutorialManager> manager = GetInstance();
    if (!manager || !manager->isActiveAndEnabled()) return true;
    CareerState* game = CareerContext::Get();
    if (!game || !game->profile) return false;
    const auto& shown = *game->profile->GetShownHints();
    const auto& pages = game->config.tutorialPages;
    return std::any_of(pages.begin(), pages.end(), [&](const std::string& page) { return shown.Contains(page); });
}

bool TutorialManager::ShowTutorial(std::string_view pageKey) {
    Ref<TutorialManager> manager = GetInstance();
    if (!manager || !manager->isActiveAndEnabled()) return false;
    CareerState* game = CareerContext::Get();
    if (!game || !game->profile) return false;
    ShownHintsRecord& shown = *game->profile->GetShownHints();
    if (shown.Contains(pageKey)) return false;
    shown.pageIds.emplace_back(pageKey);
    Debug::Log("Tutorial page shown: " + std::string(pageKey), manager.get());
    return true;
}

void TutorialManager::MarkShown(std::string_view pageKey) {
    CareerState* game = CareerContext::Get();
    if (!game || !game->profile) return;
    ShownHintsRecord& shown = *game->profile->GetShownHints();
    if (!shown.Contains(pageKey)) shown.pageIds.emplace_back(pageKey);
}

ENGINE_REFLECT_DEFINE(TutorialManager, "TutorialManager", Base<MonoBehaviour>(),
                      Field("firstPageId", &TutorialManager::firstPageId));

}  // namespace longhaul
