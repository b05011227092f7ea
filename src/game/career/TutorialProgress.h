#pragma once
// Whether the tutorial still holds back the route offers. The tutorial manager hands over its
// query when it wakes, so career code asks here instead of reaching up to the interface.
namespace longhaul::TutorialProgress {

using RoutesUnlockedQuery = bool (*)();

// Sets the query (TutorialManager::AreRoutesUnlocked). It is part of the program: the platform
// reset keeps it.
void SetRoutesUnlockedQuery(RoutesUnlockedQuery query);
// The query's answer; true while no tutorial manager has ever woken, as none is loaded then.
bool AreRoutesUnlocked();

}  // namespace longhaul::TutorialProgress
