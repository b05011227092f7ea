/*
 * Keeps one process-wide list of handlers, an index from C++ type to list position, and a
 * one-entry cache of a recently found handler. Lookups and registrations first make sure the
 * start-up has filled the table. That start-up must call ResetHandlers before its first Add, or
 * Add would start it again. Type names are hashed here too.
 */
#include "game/save/SaveTypeTable.h"

#include <stdexcept>
#include <unordered_map>

#include "game/Platform.h"
#include "game/save/SaveApi.h"
#include "game/save/SaveEncoding.h"

namespace longhaul {
namespace {

struct Table {
    bool present = false;
    std::vector<SaveTypeTable::Handler> ordered;
    std::unordered_map<std::type_index, std::size_t> index;
    SaveTypeTable::Handler last;
};

Table table;
// Leaves present false, so the next lookup runs the start-up again.
static engine::ResetHook tableReset([] { table = Table(); });

// The start-up guard of every lookup.
void EnsureFilled() {
    if (!table.present) SaveApi::Initialise();
    // Tested a second time because only ResetHandlers sets present, and Initialise may return
    // without having reached it.
    if (!table.present) throw std::logic_error("The save type table was not filled by its start-up");
}

}  // namespace

SaveTypeTable::Handler SaveTypeTable::GetHandler(const Type* type) {
    if (!type) throw std::invalid_argument("SaveTypeTable::GetHandler needs a type");
    if (Handler found = GetHandler(type->cppType())) return found;
    // Made anew on each call and not added to the table, so two calls for one enum type give
    // different objects.
    if (type->IsEnum()) return std::make_shared<EnumSaveHandler>();
    return nullptr;
}

SaveTypeTable::Handler SaveTypeTable::GetHandler(std::type_index cppType) {
    EnsureFilled();
    if (table.last && table.last->cppType() == cppType) return table.last;
    const auto it = table.index.find(cppType);
    // A miss empties the cache, unlike a miss by hash, which leaves it alone.
    table.last = it == table.index.end() ? nullptr : table.ordered[it->second];
    return table.last;
}

SaveTypeTable::Handler SaveTypeTable::GetHandlerByHash(int32_t hash) {
    EnsureFilled();
    if (table.last && table.last->hash() == hash) return table.last;
    for (const Handler& handler : table.ordered) {
        if (handler->hash() == hash) return table.last = handler;
    }
    return nullptr;
}

SaveTypeTable::Handler SaveTypeTable::GetHandlerByKey(uint8_t key) {
    EnsureFilled();
    for (const Handler& handler : table.ordered) {
        if (handler->key() == key) return handler;
    }
    return nullptr;
}

void SaveTypeTable::Add(std::shared_ptr<const SaveTypeHandler> handler) {
    if (!handler) throw std::invalid_argument("SaveTypeTable::Add needs a handler");
    EnsureFilled();
    // The size is read before push_back, so it is the new handler's position; a replacement keeps
    // the old position and thus its place in the search order.
    const auto [it, inserted] = table.index.try_emplace(handler->cppType(), table.ordered.size());
    if (inserted) {
        table.ordered.push_back(std::move(handler));
    } else {
        // Without this the cache would go on answering with the replaced handler.
        if (table.last == table.ordered[it->second]) table.last = nullptr;
        table.ordered[it->second] = std::move(handler);
    }
}

std::vector<SaveTypeTable::Handler> SaveTypeTable::Handlers() {
    EnsureFilled();
    return table.ordered;
}

void SaveTypeTable::ResetHandlers() {
    table = Table();
    table.present = true;
}

bool SaveTypeTable::HasHandlers() { return table.present; }

int32_t SaveTypeTable::HashString(std::u16string_view text) {
    if (text.empty()) return 0;
    // The length is the seed. For "abc", 3 + 97 = 100, mixing in 98 gives 0x671064, and the
    // shifted add gives 0x671D46.
    uint32_t h = static_cast<uint32_t>(text.size());
    std::size_t i = 0;
    for (; i + 2 <= text.size(); i += 2) {
        h += text[i];
        h = h ^ (h << 16) ^ (static_cast<uint32_t>(text[i + 1]) << 11);
        h += h >> 11;
    }
    // An odd last unit, such as the "c" of "abc", gets a shorter round of its own.
    if (i < text.size()) {
        h += text[i];
        h ^= h << 11;
        h += h >> 17;
    }
    h ^= h << 3;
    h += h >> 5;
    h ^= h << 4;
    h += h >> 17;
    h ^= h << 25;
    h += h >> 6;
    return static_cast<int32_t>(h);
}

int32_t SaveTypeTable::HashString(std::string_view text) { return HashString(SaveEncoding::Utf8ToUtf16(text)); }

int32_t SaveTypeTable::HashTypeName(const Type* type) { return type ? HashString(std::string_view(type->fullName())) : 0; }

}  // namespace longhaul
