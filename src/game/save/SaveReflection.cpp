/*
 * Answers the serializer's type questions as a stateless layer over the engine's type objects.
 * Queries pass their type through Checked, so a null type surfaces as an exception before the
 * engine is called. Member access instead reports a null target or an unknown name through its
 * return value. The two CreateGeneric overloads divide the collection kinds by their number of
 * type arguments and reject a wrong kind before looking at the type pointers.
 */
#include "game/save/SaveReflection.h"

#include <stdexcept>
#include <string>

namespace longhaul {
namespace {

// Returns a reference to the caller's own type object, so the functions below can validate and
// call a method in one expression.
const engine::Type& Checked(const engine::Type* type) {
    if (!type) throw std::invalid_argument("SaveReflection: no type given");
    return *type;
}

}  // namespace

SaveCollectionKind SaveReflection::GetCollectionKind(const engine::Type* type) {
    switch (Checked(type).kind()) {
        case engine::TypeKind::Array:
            return SaveCollectionKind::Array;
        case engine::TypeKind::Dictionary:
            return SaveCollectionKind::Dictionary;
        case engine::TypeKind::List:
            return SaveCollectionKind::List;
        case engine::TypeKind::HashSet:
            return SaveCollectionKind::HashSet;
        case engine::TypeKind::Queue:
            return SaveCollectionKind::Queue;
        case engine::TypeKind::Stack:
            return SaveCollectionKind::Stack;
        // A collection kind without its own case ends up here and is handled as one value, so a
        // new engine kind needs a case above.
        default:
            return SaveCollectionKind::Single;
    }
}

bool SaveReflection::IsCollectionType(const engine::Type* type) { return Checked(type).IsCollection(); }

bool SaveReflection::IsGenericType(const engine::Type* type) { return Checked(type).IsGenericType(); }

std::vector<const engine::Type*> SaveReflection::GetGenericArguments(const engine::Type* type) {
    return Checked(type).genericArguments();
}

bool SaveReflection::IsAssignableFrom(const engine::Type* type, const engine::Type* other) {
    // The null check covers `type` alone; `other` is handed to the engine as it came.
    return Checked(type).IsAssignableFrom(other);
}

engine::Value SaveReflection::GetMemberValue(const engine::Value& target, std::string_view name, bool isProperty) {
    // The type test has to come first, because the next line dereferences type(). A null target,
    // an unknown name and an unreadable member give the same empty Value, so callers cannot tell
    // them apart.
    if (!target.type() || target.IsNull()) return {};
    const engine::Member* member = target.type()->FindMember(name, isProperty);
    if (!member || !member->CanRead()) return {};
    return member->Get(target);
}

bool SaveReflection::SetMemberValue(engine::Value& target, std::string_view name, const engine::Value& value,
                                    bool isProperty) {
    if (!target.type() || target.IsNull()) return false;
    const engine::Member* member = target.type()->FindMember(name, isProperty);
    // False stands for a missing target or member. Unlike the getter, nothing is filtered by
    // access here, so a read-only member reaches Set and its error travels on to the caller.
    if (!member) return false;
    member->Set(target, value);
    return true;
}

engine::Value SaveReflection::CreateGeneric(engine::TypeKind definition, const engine::Type* argument) {
    switch (definition) {
        case engine::TypeKind::List:
        case engine::TypeKind::HashSet:
        case engine::TypeKind::Queue:
        case engine::TypeKind::Stack:
            // The element type itself builds the collection, so a null argument throws
            // std::invalid_argument, while a wrong kind throws ReflectionError below.
            return Checked(argument).CreateCollection(definition);
        default:
            throw engine::ReflectionError(std::string("SaveReflection: ") + engine::TypeKindName(definition) +
                                          " is not a collection over one type");
    }
}

engine::Value SaveReflection::CreateGeneric(engine::TypeKind definition, const engine::Type* key,
                                            const engine::Type* value) {
    if (definition != engine::TypeKind::Dictionary) {
        throw engine::ReflectionError(std::string("SaveReflection: ") + engine::TypeKindName(definition) +
                                      " is not a collection over two types");
    }
    // Both arguments are checked before the registry is entered, so a null key or value type
    // creates nothing.
    return engine::TypeRegistry::CreateDictionary(&Checked(key), &Checked(value));
}

}  // namespace longhaul
