/*
 * Builds resource paths from the listed names and draws a random index for LoadAt to load.
 */
#include "game/career/ResourceNameList.h"

#include "platform/assets/Resources.h"
#include "platform/math/Random.h"

namespace longhaul {

Ref<Object> ResourceNameList::LoadAt(int index) const {
    if (index < 0 || index >= static_cast<int>(names.size())) return {};
    return Resources::Load<Object>(std::string(kResourceFolder) + "/" + names[static_cast<size_t>(index)]);
}

int ResourceNameList::PickRandomIndex() const {
    // LoadAt answers -1 with an empty reference, so a pick from an empty list can be passed on
    // unchecked.
    if (names.empty()) return -1;
    return Random::Range(0, static_cast<int>(names.size()));
}

ENGINE_REFLECT_DEFINE(ResourceNameList, "ResourceNameList", Base<ScriptableObject>(), Field("names", &ResourceNameList::names));

}  // namespace longhaul
