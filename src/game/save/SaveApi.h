#pragma once
// The static front of the save serializer. This part holds its start-up: the flag that says the
// type table has been filled, and the operation that fills it.
namespace longhaul {

class SaveApi {
public:
    // Set once the type table has been filled (SaveTypeRegistry::Init); cleared by the reset.
    static inline bool initialised = false;

    // Creates the set-up object, whose SaveTypeRegistry component fills the type table as it
    // wakes and removes its object when it starts. Runs when the first SaveSettings of a process
    // is made, or the first type lookup happens.
    static void Initialise();
};

}  // namespace longhaul
