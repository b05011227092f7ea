#pragma once
#include <vector>

namespace engine {

class Component;

namespace detail {

// Live components grouped by their most derived class, so that a search by type visits only the
// classes that match and their instances. Kept by GameObject: a component joins when it is
// attached and leaves when it is removed or retired.
class ComponentIndex {
public:
    static void Add(Component* component);
    static void Remove(Component* component);
    static void Clear();
};

// One search type's verdict on each class of the index, learnt from an instance the first time
// the class is met; `is` is dynamic_cast to the search type.
struct TypeQuery {
    explicit TypeQuery(bool (*test)(Component*)) : is(test) {}
    bool (*is)(Component*);
    std::vector<signed char> verdicts;  // per class: -1 not known yet, 0 no, 1 yes
};

// The components matching the query on game objects of the loaded scenes and the persistent
// scene, in the order the scene walk meets them (scene load order, hierarchy depth first,
// components in order); inactive objects only when asked for. With `firstOnly`, at most one.
std::vector<Component*> FindComponents(TypeQuery& query, bool includeInactive, bool firstOnly);

}  // namespace detail
}  // namespace engine
