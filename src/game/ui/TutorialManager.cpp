#include "game/ui/TutorialManager.h"

#include <algorithm>

#include "game/career/PlayerProfile.h"
#include "game/flow/GameManager.h"
#include "game/core/SceneSingleton.h"
#include "game/career/ShownHintsRecord.h"

namespace longhaul {

Ref<TutorialManager> TutorialManager::GetInstance() { return FindCachedByType(StaticInstanceSlot<TutorialManager>()); }

bool TutorialManager::AreRoutesUnlocked() {
    Ref<TutorialManager> manager = GetInstance();
    if (!manager || !manager->isActiveAndEnabled()) return true;
    Ref<GameManager> game = GameManager::GetInstance();
    if (!game || !game->profile) return false;
    const auto& shown = *game->profile->GetShownHints();
    const auto& pages = game->config.tutorialPages;
    return std::any_of(pages.begin(), pages.end(), [&](const std::string& page) { return shown.Contains(page); });
}

bool TutorialManager::ShowTutorial(std::string_view pageKey) {
    Ref<TutorialManager> manager = GetInstance();
    if (!manager || !manager->isActiveAndEnabled()) return false;
    Ref<GameManager> game = GameManager::GetInstance();
    if (!game || !game->profile) return false;
    ShownHintsRecord& shown = *game->profile->GetShownHints();
    if (shown.Contains(pageKey)) return false;
    shown.pageIds.emplace_back(pageKey);
    Debug::Log("Tutorial page shown: " + std::string(pageKey), manager.get());
    return true;
}

void TutorialManager::MarkShown(std::string_view pageKey) {
    Ref<GameManager> game = GameManager::GetInstance();
    if (!game || !game->profile) return;
    ShownHintsRecord& shown = *game->profile->GetShownHints();
    if (!shown.Contains(pageKey)) shown.pageIds.emplace_back(pageKey);
}

ENGINE_REFLECT_DEFINE(TutorialManager, "TutorialManager", Base<MonoBehaviour>(),
                      Field("firstPageId", &TutorialManager::firstPageId));

}  // namespace longhaul
