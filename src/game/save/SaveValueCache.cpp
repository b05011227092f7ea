/*
 * Looks up entries for the typed getters and checks their collection form before any element is
 * read.
 */
#include "game/save/SaveValueCache.h"

#include "game/Platform.h"

namespace longhaul {

const engine::Value* SaveValueCache::Find(std::string_view tag) const {
    const std::string key(tag);
    if (!ContainsKey(key)) {
        Debug::LogError("The save data holds no entry '" + key + "'");
        return nullptr;
    }
    return &at(key);
}

const engine::Value* SaveValueCache::FindCollection(std::string_view tag, engine::TypeKind kind, int rank) const {
    const engine::Value* stored = Find(tag);
    // A stored null also gives null, but without a log line, so the getters return empty
    // collections.
    if (!stored || stored->IsNull()) return nullptr;
    const engine::Type* type = stored->type();
    // Rank 0 skips the rank test; GetArray passes 1, so a stored two-dimensional array throws.
    if (type->kind() != kind || (rank != 0 && type->rank() != rank)) {
        throw engine::BadValueCast("The entry '" + std::string(tag) + "' holds " + stored->TypeName() +
                                   ", not the collection asked for");
    }
    return stored;
}

}  // namespace longhaul
