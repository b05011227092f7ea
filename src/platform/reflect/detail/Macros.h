#pragma once
// The registration macros (see Reflect.h for their use).

#define ENGINE_REFLECT_SIGNATURE_(T, KIND) ::engine::TypeDecl<T, KIND> ReflectType(::engine::TypeTag<T>)
#define ENGINE_REFLECT_REGISTER_SIGNATURE_(T) const ::engine::Type* ReflectRegister(::engine::TypeTag<T>)

#define ENGINE_REFLECT_BODY_(T, KIND, NAME, ...)                             \
    {                                                                        \
        using ::engine::reflect::Assembly;                                   \
        using ::engine::reflect::Base;                                       \
        using ::engine::reflect::EngineType;                                 \
        using ::engine::reflect::Enumerator;                                 \
        using ::engine::reflect::Factory;                                    \
        using ::engine::reflect::Field;                                      \
        using ::engine::reflect::Property;                                   \
        return ::engine::TypeDecl<T, KIND>(NAME __VA_OPT__(, ) __VA_ARGS__); \
    }

#define ENGINE_REFLECT_INLINE_(T, KIND, NAME, ...) \
    inline ENGINE_REFLECT_SIGNATURE_(T, KIND) ENGINE_REFLECT_BODY_(T, KIND, NAME __VA_OPT__(, ) __VA_ARGS__)

#define ENGINE_REFLECT_DECLARE_(T, KIND)  \
    ENGINE_REFLECT_SIGNATURE_(T, KIND); \
    ENGINE_REFLECT_REGISTER_SIGNATURE_(T)

// The descriptor is built once, by the first call; the slot is set before the base and member
// types are named, so a type may refer to itself.
#define ENGINE_REFLECT_OUT_OF_LINE_(T, KIND, NAME, ...)                      \
    ENGINE_REFLECT_DECLARE_(T, KIND);                                        \
    ENGINE_REFLECT_REGISTER_SIGNATURE_(T) {                                  \
        static ::engine::detail::TypeSlot slot;                              \
        if (!slot.type) ReflectType(::engine::TypeTag<T>{}).Finish(slot);    \
        return slot.type;                                                    \
    }                                                                        \
    ENGINE_REFLECT_SIGNATURE_(T, KIND) ENGINE_REFLECT_BODY_(T, KIND, NAME __VA_OPT__(, ) __VA_ARGS__)

#define ENGINE_REFLECT_DEFAULT_KIND_(T) ::engine::detail::DefaultKind<T>()

// Inline form, in the header next to the type: the whole registration there.
#define ENGINE_REFLECT(T, NAME, ...) \
    ENGINE_REFLECT_INLINE_(T, ENGINE_REFLECT_DEFAULT_KIND_(T), NAME __VA_OPT__(, ) __VA_ARGS__)
#define ENGINE_REFLECT_CLASS(T, NAME, ...) \
    ENGINE_REFLECT_INLINE_(T, ::engine::TypeKind::Class, NAME __VA_OPT__(, ) __VA_ARGS__)

// Split form: the declaration in the header, the member list in the type's own .cpp.
#define ENGINE_REFLECT_DECLARE(T) ENGINE_REFLECT_DECLARE_(T, ENGINE_REFLECT_DEFAULT_KIND_(T))
#define ENGINE_REFLECT_DECLARE_CLASS(T) ENGINE_REFLECT_DECLARE_(T, ::engine::TypeKind::Class)
#define ENGINE_REFLECT_DEFINE(T, NAME, ...) \
    ENGINE_REFLECT_OUT_OF_LINE_(T, ENGINE_REFLECT_DEFAULT_KIND_(T), NAME __VA_OPT__(, ) __VA_ARGS__)
#define ENGINE_REFLECT_DEFINE_CLASS(T, NAME, ...) \
    ENGINE_REFLECT_OUT_OF_LINE_(T, ::engine::TypeKind::Class, NAME __VA_OPT__(, ) __VA_ARGS__)
