/*
 * Collects the items of one registration macro and turns them into a run-time type descriptor. The
 * constructor hands each item to an Apply overload, which checks it at compile time and stores it
 * without naming other types' descriptors. Finish then fills a new descriptor, registers it,
 * publishes it in the slot and only afterwards resolves the base and member types. TypeOf is the
 * way in: it leads to ReflectRegister for types defined out of line and to TypeOfExact for the
 * rest.
 */
#pragma once
// The declaration of one type, as the ENGINE_REFLECT macros make it, and TypeOf.
#include "platform/reflect/detail/Items.h"
#include "platform/reflect/detail/Values.h"

namespace engine {
// The declaration of one type, made by the ENGINE_REFLECT macros.
template <class T, TypeKind K>
class TypeDecl {
public:
    static constexpr TypeKind kind = K;
    using Held = detail::HeldFor<T, K>;

    static_assert(K != TypeKind::EngineObject || std::is_base_of_v<Object, T>, "engine objects derive from engine::Object");
    static_assert(K != TypeKind::Class || !std::is_base_of_v<Object, T>,
                  "engine objects are registered with ENGINE_REFLECT, not as class records");
    static_assert(K != TypeKind::Enum || std::is_enum_v<T>);
    // Value types are stored directly in a std::any, which accepts only copyable types; the other
    // two kinds are held through handles.
    static_assert(K == TypeKind::Class || K == TypeKind::EngineObject || std::is_copy_constructible_v<T>,
                  "value types must be copyable");

    // The fold runs from left to right: members and enumerators accumulate in declaration order,
    // while a later Base, Factory or Assembly item replaces an earlier one.
    template <class... Items>
    explicit TypeDecl(reflect::TypeName name, Items&&... items) : name_(std::move(name)) {
        (Apply(std::forward<Items>(items)), ...);
    }

    // Registers the type. The type's slot is set before its base and member types are named,
    // so types may refer to themselves. A bad declaration throws ReflectionError before anything
    // is registered.
    void Finish(detail::TypeSlot& slot) const {
        using detail::TypeAccess;
        auto owned = TypeAccess::New();
        // This reference is still written through after owned has been moved into RegisterType, so
        // the descriptor must keep its address when it is registered.
        detail::TypeData& data = TypeAccess::Data(*owned);
        data.kind = K;
        data.cppType = typeid(T);
        // A table row supplies both the full name and the assembly, so an Assembly item has no
        // effect on such a type.
        if (name_.engineTable) {
            detail::EngineTypeName row = detail::FindEngineType(name_.text);
            data.fullName = row.fullName;
            data.assemblyName = row.assembly;
        } else {
            data.fullName = name_.text;
            data.assemblyName = TypeRegistry::AssemblyName(assembly_);
        }
        detail::SplitDeclaredName(data);
        data.ops = detail::MakeTypeOps<T, K>();
        // Must follow the MakeTypeOps assignment, which replaces the whole table and would wipe
        // toBase.
        data.ops.toBase = toBase_;
        data.factory = factory_ ? factory_ : DefaultFactory();
        data.makers = detail::MakeCollectionMakers<Held>();
        data.enumerators = enumerators_;
        Type* type = detail::RegisterType(std::move(owned));
        // From here on a nested request for this type returns the descriptor, but its base and
        // members are not filled in yet, so code reached from the steps below must not rely on
        // them.
        slot.type = type;
        // Abstract types and those without a default constructor get no maker. PrepareObject runs
        // on the finished object, after all its constructors.
        if constexpr (K == TypeKind::EngineObject && std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            detail::RegisterObjectMaker(typeid(T), []() -> std::unique_ptr<Object> {
                auto made = std::make_unique<T>();
                PrepareObject(*made);
                return made;
            });
        }

        // This call may register the base type first, which is why Apply kept a function and not a
        // descriptor.
        if (base_) data.base = base_();
        if constexpr (K == TypeKind::Enum) {
            data.base = TypeOf<EnumBase>();
            data.underlying = TypeOf<std::underlying_type_t<T>>();
        }
        for (const auto& m : members_) {
            data.members.push_back(TypeAccess::MakeMember(m.name, m.type(), type, m.isProperty, m.getter, m.setter));
        }
    }

private:
    // The type is kept as a function so that declaring a member does not register the member's
    // type; Finish calls it once the slot is set. An empty setter marks a read-only member.
    struct MemberDecl {
        std::string name;
        const Type* (*type)();
        bool isProperty;
        std::function<Value(const void*)> getter;
        std::function<void(void*, const Value&)> setter;
    };

    static constexpr bool kHasMembers = K == TypeKind::Struct || K == TypeKind::Class || K == TypeKind::EngineObject;

    // Stores a data member as a getter and setter over untyped object pointers. The pointer passed
    // in must be the address of a T, even if the field was declared in a base class C, because the
    // cast from void* goes straight to T. The getter copies the field into the Value, so changing
    // a struct read this way leaves the object as it was until the setter runs.
    template <class C, class M>
    void Apply(reflect::FieldItem<C, M> item) {
        using V = std::remove_cv_t<M>;
        static_assert(kHasMembers, "only structs, classes and engine objects have members");
        static_assert(!std::is_function_v<M>, "Field takes a data member; register functions with Property");
        static_assert(std::is_base_of_v<C, T>, "the field belongs to another type");
        static_assert(detail::HeldType<V>,
                      "field type has no Value representation: register it, and hold class records as "
                      "std::shared_ptr<T> and engine objects as engine::Ref<T>");
        M C::*pointer = item.pointer;
        MemberDecl decl{std::move(item.name), &TypeOf<V>, false,
                        [pointer](const void* o) { return detail::MakeValue<V>(static_cast<const T*>(o)->*pointer); },
                        {}};
        // A const member cannot be assigned, so its setter stays empty.
        if constexpr (!std::is_const_v<M>) {
            decl.setter = [pointer](void* o, const Value& v) { static_cast<T*>(o)->*pointer = detail::Exact<V>(v); };
        }
        AddMember(std::move(decl));
    }

    // The property's type is the getter's result without reference and const: a getter returning
    // const std::string& makes a std::string property. InvokeGetter casts const away only for a
    // getter that cannot take a const object.
    template <class G, class S>
    void Apply(reflect::PropertyItem<G, S> item) {
        static_assert(kHasMembers, "only structs, classes and engine objects have members");
        using V = std::remove_cvref_t<decltype(detail::InvokeGetter(std::declval<const G&>(), std::declval<const T&>()))>;
        static_assert(detail::HeldType<V>,
                      "property type has no Value representation: register it, and hold class records as "
                      "std::shared_ptr<T> and engine objects as engine::Ref<T>");
        MemberDecl decl{std::move(item.name), &TypeOf<V>, true,
                        [getter = std::move(item.getter)](const void* o) {
                            return detail::MakeValue<V>(detail::InvokeGetter(getter, *static_cast<const T*>(o)));
                        },
                        {}};
        // A nullptr setter leaves the declaration's setter empty, which makes the property
        // read-only.
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            static_assert(std::is_invocable_v<const S&, T&, const V&>, "the setter takes the object and the getter's type");
            decl.setter = [setter = std::move(item.setter)](void* o, const Value& v) {
                std::invoke(setter, *static_cast<T*>(o), detail::Exact<V>(v));
            };
        }
        AddMember(std::move(decl));
    }

    template <class B>
    void Apply(reflect::BaseItem<B>) {
        static_assert(K == TypeKind::Class || K == TypeKind::EngineObject, "only classes and engine objects have base types");
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base<B>: B is not a base class of the type");
        static_assert(detail::DeclaredAs<B, K>, "Base<B>: B must be registered, with the same kind");
        base_ = &TypeOf<B>;
        // Going through T* lets the compiler adjust the address: with several bases, the B part
        // may not start where the T does.
        toBase_ = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
    }

    template <class E>
    void Apply(reflect::EnumeratorItem<E> item) {
        static_assert(K == TypeKind::Enum && std::is_same_v<E, T>, "Enumerator takes a value of the enum being registered");
        enumerators_.push_back(::engine::Enumerator{std::move(item.name), static_cast<int64_t>(item.value)});
    }

    // The result is first converted to Held, so a factory may return a handle to a derived class;
    // MakeValue then refines the Value to the registered run-time type. The lambda is mutable
    // because F may have a non-const call operator.
    template <class F>
    void Apply(reflect::FactoryItem<F> item) {
        static_assert(std::is_convertible_v<std::invoke_result_t<F&>, Held>, "a factory returns the held type");
        factory_ = [make = std::move(item.make)]() mutable { return detail::MakeValue<Held>(Held(make())); };
    }

    void Apply(reflect::AssemblyItem item) { assembly_ = std::move(item.key); }

    // Fields and properties both pass through here, so they share one set of names. A failure
    // throws from the constructor, before Finish can register anything.
    void AddMember(MemberDecl decl) {
        if (decl.name.empty()) throw ReflectionError("A member of " + name_.text + " has no name");
        for (const auto& m : members_) {
            if (m.name == decl.name) throw ReflectionError("Member '" + decl.name + "' of " + name_.text + " is registered twice");
        }
        members_.push_back(std::move(decl));
    }

    // Used when no Factory item was given. Engine objects get an empty function because Finish
    // registers a separate maker for them, and types that cannot be default-constructed get an
    // empty one too. Value types are value-initialised, so an int starts at 0.
    static std::function<Value()> DefaultFactory() {
        if constexpr (K == TypeKind::EngineObject) {
            return {};
        } else if constexpr (K == TypeKind::Class) {
            if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
                return [] { return detail::MakeValue<Held>(std::make_shared<T>()); };
            } else {
                return {};
            }
        } else if constexpr (std::default_initializable<T>) {
            return [] { return detail::MakeValue<T>(T{}); };
        } else {
            return {};
        }
    }

    reflect::TypeName name_;
    // Applies unless an Assembly item replaces it; Finish passes it through
    // TypeRegistry::AssemblyName.
    std::string assembly_ = "Assembly-CSharp";
    const Type* (*base_)() = nullptr;
    void* (*toBase_)(void*) = nullptr;
    std::vector<MemberDecl> members_;
    std::vector<::engine::Enumerator> enumerators_;
    std::function<Value()> factory_;
};

// The descriptor of a registered type, of a handle to one (shared_ptr<T>, Ref<T>: the type of
// T), or of a collection over held types. Builds it on first use.
template <class T>
const Type* TypeOf() {
    using U = std::remove_cvref_t<T>;
    static_assert(detail::TypeTraits<U>::reflectable,
                  "TypeOf<T>: T is not registered (ENGINE_REFLECT next to its definition), or is a collection "
                  "of a type without a Value representation");
    // The TypeTag<U> argument brings U's own namespace into the lookup, so the macros can stand
    // beside a type outside engine.
    if constexpr (detail::DefinedOutOfLine<U>) {
        return ReflectRegister(TypeTag<U>{});
    } else {
        return detail::TypeOfExact<U>();
    }
}

// Registers each of the types (idempotent): what a module's RegisterXTypes() calls, so that
// run-time lookups by name find them.
template <class... T>
void RegisterTypes() {
    (TypeOf<T>(), ...);
}
}  // namespace engine
