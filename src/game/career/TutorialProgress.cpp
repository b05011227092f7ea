#include "game/career/TutorialProgress.h"

namespace longhaul::TutorialProgress {
namespace {

RoutesUnlockedQuery& Query() {
    static RoutesUnlockedQuery query = nullptr;
    return query;
}

PageRequest& Request() {
    static PageRequest request = nullptr;
    return request;
}

}  // namespace

void SetRoutesUnlockedQuery(RoutesUnlockedQuery query) { Query() = query; }

bool AreRoutesUnlocked() { return Query() ? Query()() : true; }

void SetPageRequest(PageRequest request) { Request() = request; }

bool ShowPage(std::string_view pageKey) { return Request() ? Request()(pageKey) : false; }

}  // namespace longhaul::TutorialProgress
