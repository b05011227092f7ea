#pragma once
// The rate-the-app popup. So far it is the showing flag and the frozen time while it shows; its
// panels, texts and store link come with the popup's screens.
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class RateAppPopup : public MonoBehaviour {
public:
    static constexpr std::string_view kObjectName = "RateAppPopup";

    // True from the moment one of its panels is shown until the popup is closed.
    bool showing = false;

    // The popup on the active object named kObjectName, cached; none when there is none.
    static Ref<RateAppPopup> GetInstance();

    // Shows the popup and stops time.
    void Show();
    void Close();
    // Keeps the time scale at 0 while the popup shows.
    void Update() override;
};

ENGINE_REFLECT_DECLARE(RateAppPopup);

}  // namespace longhaul
