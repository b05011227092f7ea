#pragma once

namespace engine::detail {

// While one exists, removals from the index of components by class leave their nulls in place
// (many removals in a row would otherwise move the instances that are left again and again); the
// last to go compacts the lists that need it.
struct ComponentIndexHold {
    ComponentIndexHold();
    ~ComponentIndexHold();
    ComponentIndexHold(const ComponentIndexHold&) = delete;
    ComponentIndexHold& operator=(const ComponentIndexHold&) = delete;
};

}  // namespace engine::detail
