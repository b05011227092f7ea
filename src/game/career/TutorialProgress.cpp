/*
 * Keeps three plain function pointers in function-local statics and forwards each call to the one
 * that was set. A call made before its setter ran gets a fixed answer instead.
 */
#include "game/career/TutorialProgress.h"

namespace longhaul::TutorialProgress {
namespace {

// A function-local static is ready from its first use, so a setter may run even during another
// file's static initialisation.
RoutesUnlockedQuery& Query() {
    static RoutesUnlockedQuery query = nullptr;
    return query;
}

PageRequest& Request() {
    static PageRequest request = nullptr;
    return request;
}

PageIdsQuery& Pages() {
    static PageIdsQuery query = nullptr;
    return query;
}

}  // namespace

void SetRoutesUnlockedQuery(RoutesUnlockedQuery query) { Query() = query; }

bool AreRoutesUnlocked() { return Query() ? Query()() : true; }

void SetPageRequest(PageRequest request) { Request() = request; }

bool ShowPage(std::string_view pageKey) { return Request() ? Request()(pageKey) : false; }

void SetPageIdsQuery(PageIdsQuery query) { Pages() = query; }

std::vector<std::string> PageIds() { return Pages() ? Pages()() : std::vector<std::string>{}; }

}  // namespace longhaul::TutorialProgress
