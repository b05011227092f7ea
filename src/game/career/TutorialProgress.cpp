#include "game/career/TutorialProgress.h"

namespace longhaul::TutorialProgress {
namespace {

RoutesUnlockedQuery& Query() {
    static RoutesUnlockedQuery query = nullptr;
    return query;
}

}  // namespace

void SetRoutesUnlockedQuery(RoutesUnlockedQuery query) { Query() = query; }

bool AreRoutesUnlocked() { return Query() ? Query()() : true; }

}  // namespace longhaul::TutorialProgress
