#pragma once
// The HUD's gear read-out. At start it shows the driving truck's gear (the drivetrain's index
// minus 1, so neutral reads 0 and reverse -1) or, with the engine off, kEngineOffText; then it
// shows what the HUD sends: a text, or the drivetrain's gear index itself on a refresh.
//
// The truck is the vehicle object of the main camera's mode switcher (the camera never belongs
// to a truck); nothing happens while the game manager has no spawned truck.
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Text;
}  // namespace engine

namespace longhaul {

class Drivetrain;

class GearLabel : public MonoBehaviour {
public:
    static constexpr std::string_view kEngineOffText = "OFF";

    Ref<Text> label;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    void ShowText(std::string text);
    // The drivetrain's current gear index, as it stands; nothing without a drivetrain.
    void ShowGear();

private:
    Ref<Drivetrain> drivetrain_;
};

ENGINE_REFLECT_DECLARE(GearLabel);

}  // namespace longhaul
