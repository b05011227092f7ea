#include "game/save/SaveApi.h"

#include "game/Platform.h"
#include "game/save/SaveTypeRegistry.h"

namespace longhaul {
namespace {

static engine::ResetHook initialisedReset([] { SaveApi::initialised = false; });

}  // namespace

void SaveApi::Initialise() {
    Ref<GameObject> setup = GameObject::Create(std::string(SaveTypeRegistry::kObjectName));
    setup->AddComponent<SaveTypeRegistry>();
    // The component fills the table as it wakes; while a loader holds activations back it wakes
    // later, and the table must be there now.
    if (!initialised) SaveTypeRegistry::Init();
}

}  // namespace longhaul
