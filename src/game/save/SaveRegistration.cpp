#include "game/save/SaveRegistration.h"


namespace longhaul {

void RegisterSaveTypes() {
    // Message tables only grow: the methods are added once per run.
    static const bool messages = (RegisterAutoSaveBehaviourMessages(), true);
    (void)messages;
}

}  // namespace longhaul
