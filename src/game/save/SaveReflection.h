#pragma once
// The run-time type questions of the save serializer, answered from the platform type registry
// (platform/reflect): collection kinds, members by name, and collections made for element types
// chosen at run time.
#include <string_view>
#include <vector>

#include "game/save/SaveTypes.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

namespace SaveReflection {
// Single for everything but arrays (Array) and the generic collections (Dictionary, List,
// HashSet, Queue, Stack); a string is Single. A null type throws std::invalid_argument.
SaveCollectionKind GetCollectionKind(const engine::Type* type);
// Arrays and the generic collections.
bool IsCollectionType(const engine::Type* type);
bool IsGenericType(const engine::Type* type);
// (T) for the one-argument collections, (K, V) for dictionaries, none otherwise.
std::vector<const engine::Type*> GetGenericArguments(const engine::Type* type);
// Whether a value of `other` can be stored where `type` is expected.
bool IsAssignableFrom(const engine::Type* type, const engine::Type* other);

// The public field (isProperty false) or property (true) of the target's run-time type; null
// when there is no such member or it cannot be read.
engine::Value GetMemberValue(const engine::Value& target, std::string_view name, bool isProperty);
// Stores the value into that member: false when the type has no such member. A read-only
// member or a value of an unassignable type throws engine::ReflectionError and changes
// nothing.
bool SetMemberValue(engine::Value& target, std::string_view name, const engine::Value& value,
                           bool isProperty);

// A new, empty List, HashSet, Queue or Stack over the element type, or Dictionary over key
// and value. engine::ReflectionError when the registry cannot make it (or for another kind).
engine::Value CreateGeneric(engine::TypeKind definition, const engine::Type* argument);
engine::Value CreateGeneric(engine::TypeKind definition, const engine::Type* key, const engine::Type* value);
}  // namespace SaveReflection

}  // namespace longhaul
