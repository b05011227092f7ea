#pragma once
// The process-wide registry of Types. Types enter it when first named (TypeOf<T>(), or the
// registration object ENGINE_REFLECT places next to a type, which runs at static-init time) and
// stay for the whole run: descriptors are constants handed out by address, so the registry has
// nothing to reset between runs.
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/reflect/Type.h"

namespace engine {

class TypeRegistry {
public:
    // By run-time full name. Besides registered types this resolves arrays ("X[]", "X[,]",
    // "X[,,]") and List`1, HashSet`1, Queue`1 and Stack`1 over any registered non-collection
    // type, and dictionaries the program uses. Null when the text names no such type.
    static const Type* FindByFullName(std::string_view fullName);
    // "FullName, AssemblyName"; the same resolution as FindByFullName, then the assembly must match.
    static const Type* FindByAssemblyQualifiedName(std::string_view name);
    // By short name. Null when none; throws ReflectionError when several types share it.
    static const Type* FindByName(std::string_view name);
    // By the described C++ type (see Type::cppType).
    static const Type* FindByCppType(std::type_index type);
    // Every registered type, in registration order.
    static std::vector<const Type*> All();

    // The dictionary type over (key, value). Only dictionaries that the program names in C++
    // exist; otherwise throws ReflectionError naming both types.
    static const Type* DictionaryType(const Type* key, const Type* value);
    // A new, empty dictionary over (key, value).
    static Value CreateDictionary(const Type* key, const Type* value);

    // System.Object (held as engine::Value) and System.Enum (the base type of every enum).
    static const Type* ObjectType();
    static const Type* EnumType();

    // An assembly name from the engine-type table by key ("mscorlib", "System.Core",
    // "UnityEngine", "Assembly-CSharp"). Throws ReflectionError for an unknown key.
    static const std::string& AssemblyName(std::string_view key);
};

namespace detail {
// Takes ownership of a new type: checks its full name is not taken and indexes it.
Type* RegisterType(std::unique_ptr<Type> type);
// Fills name, namespace and the assembly of a collection type from its kind and arguments.
void NameCollectionType(TypeData& data);
// Fills name and namespace from a declared full name ("Ns.Outer+Inner"); throws for bad names.
void SplitDeclaredName(TypeData& data);
// A collection type over `element` (kind Array with rank 1 to 3), or null when not available.
const Type* TryMakeCollectionType(const Type& element, TypeKind kind, int rank = 1);
// Registers the primitives and the other table types (EngineTypes.cpp).
void RegisterBuiltinTypes();
}  // namespace detail

}  // namespace engine
