#pragma once
// The Awake forms of long-lived services that keep themselves across scene loads.
#include "game/Platform.h"

namespace longhaul {

enum class DuplicateRemoval { Immediate, EndOfFrame };

struct PersistentService {
    // Simple form: the service's game object survives scene loads; every copy stays.
    static void KeepAcrossLoads(const Component& self) { Object::DontDestroyOnLoad(self.gameObject()); }

    // Keep-the-first form: a second copy (the slot holds another live service) destroys its own
    // game object and returns false; otherwise the service enters the slot and survives loads.
    template <class T>
    static bool KeepFirst(T& self, Ref<T>& slot, DuplicateRemoval removal) {
        if (slot && slot.get() != &self) {
            if (removal == DuplicateRemoval::Immediate) {
                Object::DestroyImmediate(self.gameObject());
            } else {
                Object::Destroy(self.gameObject());
            }
            return false;
        }
        slot = MakeRef(&self);
        KeepAcrossLoads(self);
        return true;
    }

    // Guarded form: a copy that wakes while the slot holds another live service asks for its own
    // game object's destruction; every copy is marked to survive loads. The slot is filled by the
    // service's lookup, not here, so a later copy is removed only once a service has been fetched.
    template <class T>
    static void KeepGuarded(T& self, const Ref<T>& slot) {
        if (slot && slot.get() != &self) Object::Destroy(self.gameObject());
        KeepAcrossLoads(self);
    }
};

}  // namespace longhaul
