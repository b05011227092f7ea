#pragma once
// What the HUD and the service popups ask of the rest screens, which stand a floor above them: the
// rest overlay that plays a rest, and the popup of a rest zone that follows the truck in and out.
// The screens implement these; the HUD's and the shop item's fields hold them.
#include "game/Platform.h"
#include "game/ui/PopupPanel.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class RestOverlayView : public MonoBehaviour {
public:
    // Non-zero: a full rest; 0: a partial rest.
    virtual void Play(int restoreFully) = 0;
};

class RestZonePopupView : public PopupPanel {
public:
    // The zone kind of the rest zones.
    static constexpr int kZoneKind = 1;

    // A zone of `kind` entered (exited 0) or left (exited non-zero).
    virtual void ApplyVisibility(int kind, Ref<Object> zone, int exited) = 0;
};

ENGINE_REFLECT_DECLARE(RestOverlayView);
ENGINE_REFLECT_DECLARE(RestZonePopupView);

}  // namespace longhaul
