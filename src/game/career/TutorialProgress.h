#pragma once
// Whether the tutorial still holds back the route offers, the request to show a tutorial page and
// the ids of every tutorial page. The tutorial manager hands over its queries and its page request
// when it wakes, so career code asks here instead of reaching up to the interface.
#include <string>
#include <string_view>
#include <vector>

namespace longhaul::TutorialProgress {

using RoutesUnlockedQuery = bool (*)();

// Sets the query (TutorialManager::AreRoutesUnlocked). It is part of the program: the platform
// reset keeps it.
void SetRoutesUnlockedQuery(RoutesUnlockedQuery query);
// The query's answer; true while no tutorial manager has ever woken, as none is loaded then.
bool AreRoutesUnlocked();

using PageRequest = bool (*)(std::string_view pageKey);

// Sets the page request (TutorialManager::ShowTutorial); kept by the platform reset as above.
void SetPageRequest(PageRequest request);
// Asks for the page; false (nothing shown) while no tutorial manager has woken.
bool ShowPage(std::string_view pageKey);

using PageIdsQuery = std::vector<std::string> (*)();

// Sets the query of every page id (TutorialManager::PageIds); kept by the platform reset as above.
void SetPageIdsQuery(PageIdsQuery query);
// The ids of the tutorial manager's pages; none while no tutorial manager has woken.
std::vector<std::string> PageIds();

}  // namespace longhaul::TutorialProgress
