#pragma once
// The run-time type registry: descriptors (Type), members by name, type-erased values (Value),
// run-time creation of collections. Content, saves and Instantiate go through it.
//
// Value representation (the whole game follows it):
//   - primitives, enums and structs (value types) are held by value;
//     strings are std::string (UTF-8), System.Char is char16_t, System.Decimal is engine::Decimal,
//     System.DateTime is engine::DateTime;
//   - game "class" records (reference types) are held as std::shared_ptr<T>, and their default
//     factory is std::make_shared<T>();
//   - engine objects (engine::Object and subclasses) are held as engine::Ref<T>; they have no
//     factory unless one is registered;
//   - System.Object is engine::Value itself (a member of type Value holds anything);
//   - List<T> = std::vector<T>, T[] = engine::Array<T>, T[,] = engine::Array2<T>,
//     T[,,] = engine::Array3<T>, Dictionary<K,V> = engine::Dictionary<K,V>,
//     HashSet<T> = engine::HashSet<T>, Queue<T> = std::deque<T>, Stack<T> = engine::Stack<T>,
//     where T is itself a held type (so a list of records is std::vector<std::shared_ptr<R>>).
// A Value of a reference carries the run-time type of the object when that type is registered
// and the declared type is polymorphic, so Get<std::shared_ptr<Base>>() on a value that holds a
// Derived fails: Get/Is read the exact representation, As<H>() also converts to base handles.
//
// Registration, next to the type (header), one line per member:
//
//   struct SpeedLimit { float value; int kind; };
//   ENGINE_REFLECT(SpeedLimit, "Game.SpeedLimit",
//       Field("value", &SpeedLimit::value),
//       Field("kind", &SpeedLimit::kind));
//
//   ENGINE_REFLECT_CLASS(CargoRecord, "Game.CargoRecord",      // held as shared_ptr
//       Base<Record>(),
//       Field("mass", &CargoRecord::mass),
//       Property("load", &CargoRecord::load, &CargoRecord::SetLoad));
//
//   ENGINE_REFLECT(Gear, "Game.Truck+Gear",                     // nested type: '+'
//       Enumerator("Low", Gear::Low), Enumerator("High", Gear::High));
//
//   ENGINE_REFLECT(Transform, EngineType("Transform"),          // names from the engine table
//       Base<Component>(),
//       Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition));
//
// Enums, engine objects and plain value types are told apart automatically; class records use
// the _CLASS form. Items: Field, Property (getter, optional setter; member functions or callables
// taking the object), Base<B>() (classes and engine objects), Enumerator (enums), Factory(fn)
// (returns the held type), Assembly("key") (an assembly of the engine table; default
// "Assembly-CSharp"). To keep the list in a .cpp, put ENGINE_REFLECT_DECLARE(T) (or _CLASS) in
// the header and ENGINE_REFLECT_DEFINE(T, name, items...) (or _CLASS) in the .cpp.
// The split form keeps the registration templates out of every other file: TypeOf<T>() of a
// declared type calls the function that the .cpp defines.
//
// The macros are used at namespace scope in the type's own namespace (for a nested type, the
// namespace of the outermost class); argument-dependent lookup finds them there. A type enters
// the registry when first named: TypeOf<T>() works at any time, and each module registers its
// types explicitly (RegisterTypes<T...>() in its RegisterXTypes(), which boot and the test
// fixtures call in a fixed order), so that run-time lookups by name find them. Registering again
// changes nothing. Registration is not thread-safe and belongs to start-up.
#include "platform/reflect/detail/Kinds.h"
#include "platform/reflect/detail/CollectionOps.h"
#include "platform/reflect/detail/PayloadOps.h"
#include "platform/reflect/detail/CollectionTypes.h"
#include "platform/reflect/detail/Values.h"
#include "platform/reflect/detail/Items.h"
#include "platform/reflect/detail/TypeDecl.h"
#include "platform/reflect/detail/ValueTemplates.h"
#include "platform/reflect/detail/Macros.h"

#include "platform/reflect/EngineTypes.h"
#include "platform/reflect/EngineObjects.h"
