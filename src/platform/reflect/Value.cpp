/*
 * Runs the operations of a Value, a type pointer paired with a type-erased payload, by looking up
 * the ops table of its type and handing it the payload. An empty entry in that table means the
 * type does not support the operation. A null type_ is the untyped null, so it is tested before
 * the table is touched. TryConvertTo handles the conversions that keep the value itself, and
 * ConvertTo adds range-checked integer conversions on top.
 */
#include <string>

#include "platform/reflect/Reflect.h"

namespace engine {

using detail::TypeAccess;

// A null pointer leaves the value untyped and null instead of building a std::string from it,
// which would be undefined.
Value::Value(const char* text) {
    if (text) *this = Value(std::string(text));
}

std::string Value::TypeName() const { return type_ ? type_->fullName() : std::string("null"); }

// There are two sorts of null: no type at all, and a typed value whose payload its type reports as
// null. A type without an isNull entry has no null state.
bool Value::IsNull() const {
    if (!type_) return true;
    const auto& ops = TypeAccess::Data(*type_).ops;
    return ops.isNull && ops.isNull(payload_);
}

void* Value::ObjectPointer() {
    if (!type_) return nullptr;
    const auto& ops = TypeAccess::Data(*type_).ops;
    return ops.object ? ops.object(payload_) : nullptr;
}

const void* Value::ObjectPointer() const { return const_cast<Value*>(this)->ObjectPointer(); }

// Returns false and leaves out untouched when no conversion applies. Integers and enums of
// different types are not converted here; ConvertTo does that.
bool Value::TryConvertTo(const Type* target, Value& out) const {
    if (!target) return false;
    // Tested before the object case, so a value that is already an object is copied and not
    // wrapped a second time.
    if (type_ == target) {
        out = *this;
        return true;
    }
    // An object slot stores the value itself.
    if (target == TypeRegistry::ObjectType()) {
        out = Value(target, std::any(*this));
        return true;
    }
    const auto& targetOps = TypeAccess::Data(*target).ops;
    // An untyped null becomes the typed null of the target, if the target has one. An object
    // target was handled above and stores the null Value itself.
    if (!type_) {
        if (!targetOps.null) return false;
        out = Value(target, targetOps.null());
        return true;
    }
    if (!type_->IsSubclassOf(target)) return false;
    const auto& ops = TypeAccess::Data(*type_).ops;
    if (target->kind() == TypeKind::Class && ops.shared && targetOps.fromShared) {
        std::shared_ptr<void> object = ops.shared(payload_);
        void* raw = object.get();
        // A base part may lie at another address than the whole object, so the pointer is adjusted
        // one level at a time, from C to B and then B to A. A null object ends the walk at once
        // and stays null.
        for (const Type* t = type_; t != target && raw; t = t->baseType()) raw = TypeAccess::Data(*t).ops.toBase(raw);
        // The aliasing constructor points at the base part but shares ownership of the whole
        // object, so the original deleter still runs.
        out = Value(target, targetOps.fromShared(std::shared_ptr<void>(object, raw)));
        return true;
    }
    if (target->kind() == TypeKind::EngineObject && ops.ref && targetOps.fromRef) {
        out = Value(target, targetOps.fromRef(ops.ref(payload_)));
        return true;
    }
    return false;
}

Value Value::ConvertTo(const Type* target) const {
    Value converted;
    if (TryConvertTo(target, converted)) return converted;
    if (target && type_) {
        const auto& ops = TypeAccess::Data(*type_).ops;
        const auto& targetOps = TypeAccess::Data(*target).ops;
        // Covers integer to integer and both directions between integers and enums, by way of
        // int64_t. A number the target refuses throws here and is not truncated.
        if (ops.toInteger && targetOps.fromInteger) {
            int64_t value = ops.toInteger(payload_);
            std::any payload;
            if (!targetOps.fromInteger(value, payload)) {
                throw BadValueCast("The value " + std::to_string(value) + " of type " + TypeName() + " does not fit " +
                                   target->fullName());
            }
            return Value(target, std::move(payload));
        }
    }
    throw BadValueCast("Cannot convert a value of type " + TypeName() + " to " +
                       (target ? target->fullName() : std::string("null")));
}

int64_t Value::ToInteger() const {
    const auto* ops = type_ ? &TypeAccess::Data(*type_).ops : nullptr;
    if (!ops || !ops->toInteger) throw BadValueCast("A value of type " + TypeName() + " is not an integer or an enum");
    return ops->toInteger(payload_);
}

Value Value::FromInteger(const Type* type, int64_t value) {
    const auto* ops = type ? &TypeAccess::Data(*type).ops : nullptr;
    // Failures here are ReflectionError, while ConvertTo reports the same misfit as BadValueCast.
    if (!ops || !ops->fromInteger) {
        throw ReflectionError((type ? type->fullName() : std::string("null")) + " is not an integer or an enum type");
    }
    std::any payload;
    if (!ops->fromInteger(value, payload)) {
        throw ReflectionError("The value " + std::to_string(value) + " does not fit " + type->fullName());
    }
    return Value(type, std::move(payload));
}

Value Value::GetMember(std::string_view name) const {
    // An untyped null has no members, so it ends in the same error as an unknown name, with "null"
    // as the type.
    const Member* member = type_ ? type_->FindMember(name) : nullptr;
    if (!member) throw ReflectionError(TypeName() + " has no member '" + std::string(name) + "'");
    return member->Get(*this);
}

void Value::SetMember(std::string_view name, const Value& value) {
    const Member* member = type_ ? type_->FindMember(name) : nullptr;
    if (!member) throw ReflectionError(TypeName() + " has no member '" + std::string(name) + "'");
    member->Set(*this, value);
}

// Nulls are equal whatever their types. Otherwise the types must be identical, as nothing is
// converted: 1 held as int differs from 1 held as int64_t. Throws when the shared type has no
// equality.
bool operator==(const Value& a, const Value& b) {
    bool aNull = a.IsNull();
    bool bNull = b.IsNull();
    if (aNull || bNull) return aNull && bNull;
    if (a.type_ != b.type_) return false;
    const auto& ops = TypeAccess::Data(*a.type_).ops;
    if (!ops.equals) throw ReflectionError(a.type_->fullName() + " has no equality");
    return ops.equals(a.payload_, b.payload_);
}

}  // namespace engine
