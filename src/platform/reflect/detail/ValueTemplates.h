/*
 * Implements how a Value is made from a held C++ type and read back. Is, Get and GetMutable accept
 * only the exact stored type, while As falls back on ConvertTo.
 */
#pragma once
// The member templates of Value.
#include "platform/reflect/detail/TypeDecl.h"

namespace engine {

// Value itself is excluded so that copying a non-const Value does not pick this template over the
// copy constructor.
template <class H>
    requires(!std::is_same_v<std::remove_cvref_t<H>, Value> && detail::HeldType<std::remove_cvref_t<H>>)
Value::Value(H&& held) : Value(detail::MakeValue<std::remove_cvref_t<H>>(std::forward<H>(held))) {}

template <class H>
bool Value::Is() const {
    static_assert(detail::HeldType<H>, "Is<H>: H is not a held type (see Reflect.h)");
    if constexpr (std::is_same_v<H, Value>) {
        return type_ != nullptr;
    } else {
        // MakeValue may have refined the handle: a shared_ptr<Base> stored as shared_ptr<Derived>
        // answers false for Base.
        return std::any_cast<H>(&payload_) != nullptr;
    }
}

template <class H>
const H& Value::Get() const {
    return const_cast<Value*>(this)->GetMutable<H>();
}

template <class H>
H& Value::GetMutable() {
    static_assert(detail::HeldType<H>, "Get<H>: H is not a held type (see Reflect.h)");
    if constexpr (std::is_same_v<H, Value>) {
        return *this;
    } else {
        if (H* held = std::any_cast<H>(&payload_)) return *held;
        throw BadValueCast("Cannot read a value of type " + TypeName() + " as " + TypeOf<H>()->fullName());
    }
}

template <class H>
H Value::As() const {
    static_assert(detail::HeldType<H>, "As<H>: H is not a held type (see Reflect.h)");
    if constexpr (std::is_same_v<H, Value>) {
        return *this;
    } else {
        if (const H* held = std::any_cast<H>(&payload_)) return *held;
        Value converted = ConvertTo(TypeOf<H>());
        // Copies the result out, since converted dies on return.
        return std::any_cast<const H&>(converted.payload_);
    }
}

}  // namespace engine
