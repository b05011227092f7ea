#pragma once
// Small components placed on scene objects: the colour grading that follows the time of day, an
// overlay that fades out when the player truck appears, the social login button, a three-way
// highlight, an audio switch, look-at and height followers, the pause button, an activity
// toggle, self-destruct and keep-alive objects, and two development helpers.
#include <string_view>

#include "game/Platform.h"
#include "platform/assets/Texture.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/ColorGradingEffect.h"
#include "platform/ui/Graphic.h"

namespace longhaul {

// Grades the camera's picture by the career clock's time of day: twilight, day and night lookup
// textures with a blend amount from a table of the time as hours followed by the minutes as
// hundredths (6:30 is 6.30). The effect runs only above quality level 1; its values are written
// at every tick whatever the quality.
class TimeOfDayGrading : public MonoBehaviour {
public:
    enum class Lut { Twilight, Day, Night };
    struct Blend {
        float amount = 0.0f;
        Lut lut = Lut::Night;
    };

    Ref<ColorGradingEffect> grading;
    Ref<Texture> twilightLut;
    Ref<Texture> dayLut;
    Ref<Texture> nightLut;

    // The hour followed by the minutes as hundredths, from minutes since the clock's start.
    static double TimeOfDay(int minutes);
    static Blend BlendFor(double t);

    // Enabled exactly when the quality level is above 1.
    void ApplyQuality();
    // The table row of the career clock plus the configured start offset.
    void OnClockTick();
    void ApplyTime(int minutes);

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
};

// Fades the graphic on its object to transparent over 1 s of scaled time when the player truck
// has been spawned.
class FadeOnTruckSpawn : public MonoBehaviour {
public:
    static constexpr float kFadeSeconds = 1.0f;
    Ref<Graphic> graphic;  // found in Awake

    void OnTruckSpawned();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
};

// Shown while the player is not logged in to the social service. Once hidden it stops updating
// until something activates it again.
class SocialLoginButton : public MonoBehaviour {
public:
    static constexpr std::string_view kTestModeLine = "Social login skipped in test mode";
    bool loggedInShown = false;

    // Logs in with the read permissions, unless the analytics wrapper is in test mode.
    void Press();

protected:
    void Update() override;
};

// Three options, each a background and a foreground graphic: one of them in the selected
// colours, the others in the normal ones.
class OptionHighlight : public MonoBehaviour {
public:
    Ref<Graphic> background1;
    Ref<Graphic> foreground1;
    Ref<Graphic> background2;
    Ref<Graphic> foreground2;
    Ref<Graphic> background3;
    Ref<Graphic> foreground3;
    Color selectedBackground{1.0f, 1.0f, 1.0f, 1.0f};
    Color normalBackground{1.0f, 1.0f, 1.0f, 1.0f};
    Color selectedForeground{1.0f, 1.0f, 1.0f, 1.0f};
    Color normalForeground{1.0f, 1.0f, 1.0f, 1.0f};

    void Reset();
    // Option i + 1 for i = 0, 1, 2; any other value only resets.
    void Highlight(int index);

protected:
    // With a player truck: the truck's headlight mode (its TurnSignalController's lightMode).
    void Start() override;
};

// Turns the audio manager's auxiliary behaviour off while enabled and on again when disabled.
class AudioAuxSwitch : public MonoBehaviour {
protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Looks at the target every frame (world up).
class LookAtTarget : public MonoBehaviour {
public:
    Ref<Transform> target;

protected:
    void Update() override;
};

// Takes the target's local rotation and its height (the target's local y plus its parent's local
// y) every frame. A target without a parent counts its parent's height as 0, with one warning.
class FollowTargetHeight : public MonoBehaviour {
public:
    static constexpr std::string_view kNoParentWarning = "FollowTargetHeight: the target has no parent; its height counts as 0";
    Ref<Transform> target;

protected:
    void Update() override;

private:
    bool warned_ = false;
};

// The HUD's pause button: a first press holds the game (time stands, the career clock with it)
// and raises the game-paused event, the next lets it go on and raises the game-resumed event.
class PauseButton : public MonoBehaviour {
public:
    void Press();

private:
    bool holding_ = false;  // this button's press holds the game
};

// The HUD's menu button: leaves the drive for the menu scene through the game's own exit.
class MenuButton : public MonoBehaviour {
public:
    void Press();
};

class ActiveToggle : public MonoBehaviour {
public:
    Ref<GameObject> target;
    // Activates the target when it is inactive in the hierarchy, else deactivates it.
    void Press();
};

// Destroys its object after `lifetime` seconds of scaled time.
class SelfDestruct : public MonoBehaviour {
public:
    float lifetime = 5.0f;
    float elapsed = 0.0f;

protected:
    void Update() override;
};

class KeepAcrossScenes : public MonoBehaviour {
protected:
    void Awake() override;
};

// Present only in development builds: adds currency straight to the profile.
class DebugOnlyObject : public MonoBehaviour {
public:
    int currencyType = 1;
    int amount = 0;

    // Type 1 money, any other the second currency; no event, no save.
    void AddCurrency();

protected:
    void Start() override;
};

class DebugRepair : public MonoBehaviour {
public:
    // The selected truck's damage to 0; no event, no save.
    void RepairSelectedTruck();
};

ENGINE_REFLECT_DECLARE(TimeOfDayGrading);
ENGINE_REFLECT_DECLARE(FadeOnTruckSpawn);
ENGINE_REFLECT_DECLARE(SocialLoginButton);
ENGINE_REFLECT_DECLARE(OptionHighlight);
ENGINE_REFLECT_DECLARE(AudioAuxSwitch);
ENGINE_REFLECT_DECLARE(LookAtTarget);
ENGINE_REFLECT_DECLARE(FollowTargetHeight);
ENGINE_REFLECT_DECLARE(PauseButton);
ENGINE_REFLECT_DECLARE(MenuButton);
ENGINE_REFLECT_DECLARE(ActiveToggle);
ENGINE_REFLECT_DECLARE(SelfDestruct);
ENGINE_REFLECT_DECLARE(KeepAcrossScenes);
ENGINE_REFLECT_DECLARE(DebugOnlyObject);
ENGINE_REFLECT_DECLARE(DebugRepair);

}  // namespace longhaul
