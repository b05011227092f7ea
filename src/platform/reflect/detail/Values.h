#pragma once
// Values of held types, refined to the run-time type of polymorphic references.
#include "platform/reflect/detail/CollectionTypes.h"

namespace engine {
namespace detail {

template <class H>
struct IsSharedPtr : std::false_type {};
template <class X>
struct IsSharedPtr<std::shared_ptr<X>> : std::true_type {};
template <class H>
struct IsRef : std::false_type {};
template <class X>
struct IsRef<Ref<X>> : std::true_type {};

// A Value of a held type, refined to the registered run-time type of a polymorphic reference.
template <class H>
Value MakeValue(H held) {
    if constexpr (std::is_same_v<H, Value>) {
        return held;
    } else {
        const Type* type = TypeOf<H>();
        if constexpr (IsSharedPtr<H>::value) {
            using X = typename H::element_type;
            if constexpr (std::is_polymorphic_v<X>) {
                if (held) {
                    const Type* actual = TypeRegistry::FindByCppType(typeid(*held));
                    if (actual && actual != type && actual->IsSubclassOf(type)) {
                        std::shared_ptr<void> object(held, dynamic_cast<void*>(held.get()));
                        return TypeAccess::MakeValue(actual, TypeAccess::Data(*actual).ops.fromShared(std::move(object)));
                    }
                }
            }
        } else if constexpr (IsRef<H>::value) {
            if (Object* object = held.get()) {
                const Type* actual = TypeRegistry::FindByCppType(typeid(*object));
                if (actual && actual != type && actual->IsSubclassOf(type)) {
                    return TypeAccess::MakeValue(actual, TypeAccess::Data(*actual).ops.fromRef(Ref<Object>(held)));
                }
            }
        }
        return TypeAccess::MakeValue(type, std::any(std::move(held)));
    }
}

// Property access through a const object where the getter allows it.
template <class G, class T>
decltype(auto) InvokeGetter(const G& getter, const T& object) {
    if constexpr (std::is_invocable_v<const G&, const T&>) {
        return std::invoke(getter, object);
    } else {
        return std::invoke(getter, const_cast<T&>(object));
    }
}

}  // namespace detail

}  // namespace engine
