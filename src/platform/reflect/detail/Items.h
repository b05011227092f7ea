/*
 * Gives the parts of a type's registration a form that can be passed around as plain values. The
 * helper functions deduce the C++ types of members, accessors and enumerators and keep them in the
 * type of the item, next to the name. Nothing is looked up, checked or registered here; that is
 * left to the code that receives the items.
 */
#pragma once
// The registration items: Field, Property, Base, Enumerator, Factory, Assembly.
#include <cstddef>
#include <string>
#include <utility>

namespace engine {
// --- registration items -------------------------------------------------------------------------

namespace reflect {

// A declared full name ("Game.Truck+Gear") or a key of the engine-type table.
struct TypeName {
    // Both constructors are implicit, so a literal or a string can stand where a TypeName is
    // expected. The pointer must not be null.
    TypeName(const char* text) : text(text) {}
    TypeName(std::string text) : text(std::move(text)) {}
    std::string text;
    bool engineTable = false;
};

// Sets the flag that makes text a table key instead of a declared full name.
inline TypeName EngineType(std::string key) {
    TypeName name(std::move(key));
    name.engineTable = true;
    return name;
}

template <class C, class M>
struct FieldItem {
    std::string name;
    M C::*pointer;
};
template <class C, class M>
FieldItem<C, M> Field(std::string name, M C::*pointer) {
    return {std::move(name), pointer};
}

template <class G, class S>
struct PropertyItem {
    std::string name;
    G getter;
    S setter;
};
template <class G, class S>
PropertyItem<G, S> Property(std::string name, G getter, S setter) {
    return {std::move(name), std::move(getter), std::move(setter)};
}
// Without a setter, S becomes std::nullptr_t, so a read-only property can be recognized at compile
// time.
template <class G>
PropertyItem<G, std::nullptr_t> Property(std::string name, G getter) {
    return {std::move(name), std::move(getter), nullptr};
}

// Empty, because the base is carried by the template argument alone.
template <class B>
struct BaseItem {};
template <class B>
BaseItem<B> Base() {
    return {};
}

template <class E>
struct EnumeratorItem {
    std::string name;
    E value;
};
template <class E>
EnumeratorItem<E> Enumerator(std::string name, E value) {
    return {std::move(name), value};
}

// Keeps the callable without calling it.
template <class F>
struct FactoryItem {
    F make;
};
template <class F>
FactoryItem<F> Factory(F make) {
    return {std::move(make)};
}

struct AssemblyItem {
    std::string key;
};
inline AssemblyItem Assembly(std::string key) { return {std::move(key)}; }

}  // namespace reflect
}  // namespace engine
