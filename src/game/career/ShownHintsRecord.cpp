/*
 * Finds the current profile's record of shown tutorial pages and merges it with the cloud
 * preferences in both directions, so a page marked on one side gets marked on the other.
 */
#include "game/career/ShownHintsRecord.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerProfile.h"
#include "game/career/TutorialProgress.h"
#include "game/save/CloudPrefs.h"

namespace longhaul {

ShownHintsRecord* ShownHintsRecord::GetForCurrentProfile() {
    CareerState* game = CareerContext::Get();
    return game && game->profile ? game->profile->GetShownHints().get() : nullptr;
}

void ShownHintsRecord::SyncWithPrefs() {
    const std::vector<std::string> pages = TutorialProgress::PageIds();
    if (pages.empty()) return;
    CloudScope cloud;
    for (const std::string& page : pages) {
        if (page.empty()) continue;
        // Only the key's presence counts; its stored value is not read.
        if (CloudPrefs::HasKey(page, true)) {
            if (!Contains(page)) pageIds.push_back(page);
        } else if (Contains(page)) {
            CloudPrefs::SetInt(page, 1);
        }
    }
}

ENGINE_REFLECT_DEFINE_CLASS(ShownHintsRecord, "ShownHintsRecord", Field("pageIds", &ShownHintsRecord::pageIds));

}  // namespace longhaul
