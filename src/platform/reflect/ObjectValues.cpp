/*
 * Moves engine objects in and out of Values and creates them from a run-time type. Registration
 * fills a map from C++ type to maker; creation looks the type up there, refuses the wrong family,
 * and hands the new object either to a game object as a component or to the object registry.
 * Conversions go through the descriptor's fromRef and ref operations.
 */
#include "platform/reflect/ObjectValues.h"

#include <unordered_map>

#include "platform/core/GameObject.h"

namespace engine {
namespace {

using Maker = std::unique_ptr<Object> (*)();

// Registrations are made once, at start-up, and kept for the whole process.
std::unordered_map<std::type_index, Maker>& Makers() {
    // A local static is ready even when registrars in other files call in during static
    // initialisation.
    static std::unordered_map<std::type_index, Maker> makers;
    return makers;
}

Maker FindMaker(const Type* type) {
    if (!type || type->kind() != TypeKind::EngineObject) return nullptr;
    auto it = Makers().find(type->cppType());
    return it == Makers().end() ? nullptr : it->second;
}

}  // namespace

void detail::RegisterObjectMaker(std::type_index type, Maker make) { Makers()[type] = make; }

Value ObjectValue(const Type* type, const Ref<Object>& object) {
    const auto& ops = detail::TypeAccess::Data(*type).ops;
    if (type->kind() != TypeKind::EngineObject || !ops.fromRef) throw ReflectionError(type->fullName() + " is not an engine object type");
    return detail::TypeAccess::MakeValue(type, ops.fromRef(object));
}

Ref<Object> ObjectOf(const Value& value) {
    const Type* type = value.type();
    if (!type || type->kind() != TypeKind::EngineObject) return {};
    const auto& ops = detail::TypeAccess::Data(*type).ops;
    return ops.ref ? ops.ref(value.payload()) : Ref<Object>();
}

const Type* TypeOfObject(const Object& object) { return TypeRegistry::FindByCppType(typeid(object)); }

bool CanCreateComponent(const Type* type) {
    return FindMaker(type) != nullptr && IsTypeOf<Component>(type) && !IsTypeOf<Transform>(type);
}

Component* CreateComponent(const Type* type, GameObject& owner) {
    if (!CanCreateComponent(type)) return nullptr;
    std::unique_ptr<Object> made = FindMaker(type)();
    auto* component = dynamic_cast<Component*>(made.get());
    if (!component) return nullptr;
    // Ownership is given up only after the cast has succeeded; on failure made still frees the
    // object.
    made.release();
    return owner.AttachComponent(std::unique_ptr<Component>(component));
}

Ref<Object> CreateObject(const Type* type) {
    Maker make = FindMaker(type);
    if (!make || IsTypeOf<Component>(type) || IsTypeOf<GameObject>(type)) return {};
    std::unique_ptr<Object> made = make();
    // Taken before the move, which leaves made null.
    Object* raw = made.get();
    detail::AdoptObject(std::move(made));
    return MakeRef(raw);
}

}  // namespace engine
