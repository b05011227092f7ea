#pragma once
// One toast on screen: shows its entry's message and destroys its whole object 3 s of game time
// later (the wait stands still while the time scale is 0), unless the timer is stopped.
#include "game/Platform.h"
#include "game/core/ToastCenter.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/Text.h"

namespace longhaul {

class ToastView : public MonoBehaviour {
public:
    static constexpr float kLifetimeSeconds = 3.0f;

    // Fields in declaration order.
    Ref<Text> text;
    Ref<ToastDefinition> entry;
    // The view that made this widget; set by it, not read here.
    Ref<MonoBehaviour> owner;

    // Puts the entry's message into the text and starts the self-destroy timer (again, when it
    // was already running). Without an entry the text is left as it is.
    void Show();
    // Cancels a pending self-destroy; the widget stays until something else removes it.
    void StopAutoDestroy();

    bool autoDestroyPending() const { return timer_.IsRunning(); }

private:
    IEnumerator DestroyAfterLifetime();
    Coroutine timer_;
};

ENGINE_REFLECT_DECLARE(ToastView);

}  // namespace longhaul
