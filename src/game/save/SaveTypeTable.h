#pragma once
// The process-wide registry of save type handlers: lookups by run-time type, by stored 32-bit type
// hash and by stored one-byte key. Filled by SaveTypeRegistry::Init on the first lookup (or the
// first SaveSettings); handlers are enumerated in registration order, which lookups by hash and by
// key follow.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "game/save/SaveTypeHandler.h"

namespace longhaul {

class SaveTypeTable {
public:
    using Handler = std::shared_ptr<const SaveTypeHandler>;

    // The handler of a run-time type; for an enum type without one of its own, a new
    // EnumSaveHandler (kept nowhere). Null when the type has no handler. A null type throws
    // std::invalid_argument.
    static Handler GetHandler(const Type* type);
    // The handler registered for a described C++ type (see SaveHandledType::cppType).
    static Handler GetHandler(std::type_index cppType);
    // The handler of the held type H: the enum handler for enums, else by H's described type.
    template <class H>
    static Handler GetHandlerFor() {
        if constexpr (std::is_enum_v<H>) {
            if (Handler own = GetHandler(std::type_index(typeid(H)))) return own;
            return GetHandler(std::type_index(typeid(engine::EnumBase)));
        } else {
            return GetHandler(std::type_index(typeid(typename SaveDescribed<H>::type)));
        }
    }
    // The first handler, in registration order, with that hash; null when none.
    static Handler GetHandlerByHash(int32_t hash);
    // The first handler, in registration order, with that key byte; null when none. Key bytes
    // are shared, so this lookup never answers from the one-entry cache.
    static Handler GetHandlerByKey(uint8_t key);

    // Registers the handler under its type, or replaces the handler of that type in place.
    static void Add(std::shared_ptr<const SaveTypeHandler> handler);
    // Every registered handler, in registration order (runs the start-up first).
    static std::vector<Handler> Handlers();
    // Replaces the handler map by a new, empty one.
    static void ResetHandlers();
    // False until the registry initialiser has run (and again after the platform reset).
    static bool HasHandlers();

    static bool IsEnum(const Type* type) { return type && type->IsEnum(); }

    // The type hash of a full type name, over its UTF-16 code units (unsigned 32-bit arithmetic,
    // stored with the same bits as a signed int32). "abc" -> 0x7AAF7D48.
    static int32_t HashString(std::u16string_view text);
    // The same for UTF-8 text.
    static int32_t HashString(std::string_view text);
    static int32_t HashTypeName(const Type* type);

    // The full name of H for messages (a C++ name when the type registry does not describe it).
    template <class H>
    static std::string NameOf() {
        if constexpr (kSaveReflectable<H>) {
            return engine::TypeOf<H>()->fullName();
        } else {
            return typeid(typename SaveDescribed<H>::type).name();
        }
    }
};

}  // namespace longhaul
