#pragma once
// The tutorial pages a profile has already been shown, by page id. The cloud preferences keep one
// key per page id too, 1 once the page was shown.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class ShownHintsRecord {
public:
    std::vector<std::string> pageIds;

    bool Contains(std::string_view pageId) const {
        return std::find(pageIds.begin(), pageIds.end(), pageId) != pageIds.end();
    }

    // Adds the id unless it is there already.
    void Add(std::string_view pageId) {
        if (!Contains(pageId)) pageIds.emplace_back(pageId);
    }
    void Clear() { pageIds.clear(); }

    // The record of the current profile; none without a profile.
    static ShownHintsRecord* GetForCurrentProfile();

    // For each page of the tutorial manager (TutorialProgress::PageIds): adds it here when the
    // cloud preferences mark it shown, and marks it there when it is here. Nothing while no
    // tutorial manager has woken.
    void SyncWithPrefs();
};

ENGINE_REFLECT_DECLARE_CLASS(ShownHintsRecord);

}  // namespace longhaul
