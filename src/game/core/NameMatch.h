#pragma once
#include <string>

#include "game/Platform.h"

namespace longhaul {

// A predicate holding one wanted name: matches an engine object of exactly that name (ordinal,
// case-sensitive). A null object throws the engine's null-reference error.
template <class T>
struct NameMatch {
    std::string name;

    bool Matches(const Ref<T>& object) const { return object->name() == name; }
    bool operator()(const Ref<T>& object) const { return Matches(object); }
};

}  // namespace longhaul
