#pragma once
// Resource folders loaded once per process, and assets found in them by exact name.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"

namespace longhaul {

class ResourceCache {
public:
    static ResourceCache* GetInstance();

    // The first asset of the folder (in the folder's stable order) whose name equals `name`
    // (ordinal, case-sensitive), or null. The folder is loaded on its first lookup only; an empty
    // folder stays cached as empty.
    Ref<Object> GetResource(std::string_view folder, std::string_view name);

    // The same, as a T; null when the asset found is not a T.
    template <class T>
    Ref<T> GetResource(std::string_view folder, std::string_view name) {
        return RefCast<T>(GetResource(folder, name));
    }

private:
    std::map<std::string, std::vector<Ref<Object>>, std::less<>> folders_;
    const std::vector<Ref<Object>>* lastFolder_ = nullptr;
};

}  // namespace longhaul
