/*
 * Builds the table of type-erased functions with which code that knows only a run-time descriptor
 * works on a std::any payload. MakeTypeOps picks the entries at compile time from the kind and the
 * C++ type, and an operation that does not apply is left unassigned. TypeDecl::Finish stores the
 * table in the descriptor, and detail::MakeValue calls its fromShared and fromRef entries.
 */
#pragma once
// Type-erased operations on the payload of one registered type.
#include "platform/reflect/detail/CollectionOps.h"

namespace engine {
namespace detail {

// --- payload operations -----------------------------------------------------------------------

template <class U>
bool FitsInteger(int64_t value) {
    // std::in_range does not accept character types, so char16_t has its own test: 65535 fits,
    // 65536 and -1 do not.
    if constexpr (std::is_same_v<U, char16_t>) {
        return value >= 0 && value <= 0xFFFF;
    } else {
        return std::in_range<U>(value);
    }
}

template <class T>
constexpr bool IntegerLike = std::is_enum_v<T> || (std::is_integral_v<T> && !std::is_same_v<T, bool>);

template <class T, TypeKind K>
TypeOps MakeTypeOps() {
    using H = HeldFor<T, K>;
    TypeOps ops;
    if constexpr (K == TypeKind::Class) {
        ops.object = [](std::any& a) -> void* { return std::any_cast<H&>(a).get(); };
        ops.isNull = [](const std::any& a) { return !std::any_cast<const H&>(a); };
        ops.null = [] { return std::any(H()); };
        ops.shared = [](const std::any& a) { return std::shared_ptr<void>(std::any_cast<const H&>(a)); };
        // The cast from void neither checks nor adjusts the address, so p must point at the T
        // itself; MakeValue ensures this with dynamic_cast<void*>.
        ops.fromShared = [](std::shared_ptr<void> p) { return std::any(std::static_pointer_cast<T>(std::move(p))); };
    } else if constexpr (K == TypeKind::EngineObject) {
        ops.object = [](std::any& a) -> void* { return std::any_cast<H&>(a).get(); };
        ops.isNull = [](const std::any& a) { return !std::any_cast<const H&>(a); };
        ops.null = [] { return std::any(H()); };
        ops.ref = [](const std::any& a) { return Ref<Object>(std::any_cast<const H&>(a)); };
        ops.fromRef = [](const Ref<Object>& r) { return std::any(RefCast<T>(r)); };
    } else {
        // A value type lives inside the std::any, so this pointer is good only while the payload
        // stays in place.
        ops.object = [](std::any& a) -> void* { return std::any_cast<T>(&a); };
    }
    if constexpr (IntegerLike<T>) {
        using U = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;
        ops.toInteger = [](const std::any& a) {
            U raw = static_cast<U>(std::any_cast<const T&>(a));
            // Only a 64-bit unsigned type can exceed int64_t: 9223372036854775808 throws here
            // instead of turning negative.
            if constexpr (std::is_unsigned_v<U> && sizeof(U) == sizeof(int64_t)) {
                if (raw > static_cast<U>(std::numeric_limits<int64_t>::max())) {
                    throw ReflectionError("Value " + std::to_string(raw) + " does not fit a 64-bit signed integer");
                }
            }
            return static_cast<int64_t>(raw);
        };
        ops.fromInteger = [](int64_t value, std::any& out) {
            // On false, out keeps its old payload. An enum is tested against its underlying type,
            // not its enumerators: with uint8_t, 200 passes and 300 fails.
            if (!FitsInteger<U>(value)) return false;
            out = static_cast<T>(static_cast<U>(value));
            return true;
        };
    }
    if constexpr (Comparable<H>::value) {
        ops.equals = [](const std::any& a, const std::any& b) { return std::any_cast<const H&>(a) == std::any_cast<const H&>(b); };
    }
    return ops;
}


}  // namespace detail
}  // namespace engine
