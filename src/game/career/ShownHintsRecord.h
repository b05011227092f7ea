#pragma once
// The tutorial pages a profile has already been shown, by page id. Matching it with the cloud
// preferences comes with the tutorial manager's pages.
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
};

ENGINE_REFLECT_DECLARE_CLASS(ShownHintsRecord);

}  // namespace longhaul
