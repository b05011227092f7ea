/*
 * Packs the kind and handler keys of a stored type into three bytes, and turns such bytes back
 * into readable text. Names come from the handler table, so describing a built-in key can trigger
 * the table's start-up.
 */
#include "game/save/SaveTypes.h"

#include "game/save/SaveTypeTable.h"

namespace longhaul {
namespace {

constexpr uint8_t kAbsent = static_cast<uint8_t>(SaveCollectionKind::Single);

std::string KeyName(uint8_t key) {
    // Larger values, among them the absent mark 124, give "?" without touching the table. Where
    // handlers share a key, the first registered one supplies the name.
    if (key <= 80) {
        if (SaveTypeTable::Handler handler = SaveTypeTable::GetHandlerByKey(key)) return handler->typeName();
    }
    return "?";
}

std::string KindLabel(uint8_t kind) {
    switch (static_cast<SaveCollectionKind>(kind)) {
        case SaveCollectionKind::List:
            return "List";
        case SaveCollectionKind::HashSet:
            return "HashSet";
        case SaveCollectionKind::Queue:
            return "Queue";
        case SaveCollectionKind::Stack:
            return "Stack";
        // Describe deals with Single, Array and Dictionary itself, so this serves unknown codes:
        // kind 200 with value key 124 reads "Collection<?>".
        default:
            return "Collection";
    }
}

}  // namespace

std::array<uint8_t, 3> SaveKeyBytes::Make(SaveCollectionKind kind, const SaveTypeHandler* valueHandler,
                                          const SaveTypeHandler* keyHandler) {
    return {static_cast<uint8_t>(kind), valueHandler ? valueHandler->key() : kAbsent,
            keyHandler ? keyHandler->key() : kAbsent};
}

std::string SaveKeyBytes::Describe(uint8_t kind, uint8_t valueKey, uint8_t keyKey) {
    const std::string value = KeyName(valueKey);
    switch (static_cast<SaveCollectionKind>(kind)) {
        case SaveCollectionKind::Single:
            return value;
        case SaveCollectionKind::Array:
            return value + "[]";
        case SaveCollectionKind::Dictionary:
            // The key type is printed first although its byte comes last in the arguments.
            return "Dictionary<" + KeyName(keyKey) + "," + value + ">";
        default:
            return KindLabel(kind) + "<" + value + ">";
    }
}

}  // namespace longhaul
