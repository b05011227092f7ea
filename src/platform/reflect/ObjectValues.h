#pragma once
// Engine objects through the type registry: values of object types, the registered type of an
// object, and making objects and components of a type named at run time (content files,
// Instantiate).
#include <functional>
#include <memory>
#include <typeindex>

#include "platform/core/Ref.h"
#include "platform/reflect/Reflect.h"

namespace engine {

class Component;
class GameObject;

// A value of the engine-object type `type` holding `object`; a null value of that type when the
// object is not one.
Value ObjectValue(const Type* type, const Ref<Object>& object);
// The object a value of an engine-object type holds (null for other values).
Ref<Object> ObjectOf(const Value& value);
// The most derived registered type of an object, or null.
const Type* TypeOfObject(const Object& object);

// True for registered, constructible component types.
bool CanCreateComponent(const Type* type);
// Adds a new component of that type to the game object (its life cycle runs as AddComponent's);
// null when the type cannot be made.
Component* CreateComponent(const Type* type, GameObject& owner);
// A new engine object (not a component) of that type, owned by the registry; null when it cannot
// be made.
Ref<Object> CreateObject(const Type* type);

// `type` is T or derives from it.
template <class T>
bool IsTypeOf(const Type* type) {
    return type && TypeOf<T>()->IsAssignableFrom(type);
}

namespace detail {
// Called by the registration of every constructible engine-object type.
void RegisterObjectMaker(std::type_index type, std::unique_ptr<Object> (*make)());
}  // namespace detail

}  // namespace engine
