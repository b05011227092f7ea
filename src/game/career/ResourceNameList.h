#pragma once
// A list of resource names (the material variants of trailers and cargo) with a random pick.
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class ResourceNameList : public ScriptableObject {
public:
    // The content folder the names are looked up in.
    static constexpr std::string_view kResourceFolder = "variants";

    std::vector<std::string> names;

    // True for no list or a list without names.
    static bool IsNullOrEmpty(const ResourceNameList* list) { return !list || list->names.empty(); }
    static bool IsNullOrEmpty(const Ref<ResourceNameList>& list) { return IsNullOrEmpty(list.get()); }

    // The resource named at that index (in kResourceFolder); none for an index outside the list.
    Ref<Object> LoadAt(int index) const;
    // A uniformly random index of the names; -1 when there are none.
    int PickRandomIndex() const;
};

ENGINE_REFLECT_DECLARE(ResourceNameList);

}  // namespace longhaul
