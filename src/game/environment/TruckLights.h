#pragma once
// The truck's lamps. TruckLightObject sits at each lamp position: it instantiates the lamp's visual
// (looked up by kind and variant in the game manager's lamp table) and switches it from the truck
// events. TruckLightState keeps the player truck's lamp levels in one global shader vector, and
// HeadlightFlareFader fades a lamp's lens flare by how far the camera stands in front of the truck
// and hides it in the cabin view.
//
// Lamps and light-state components under a TruckRootMarker (the player truck's prefab root) stay
// dark until the truck's first teleport, when the truck is placed in the world.
#include <vector>

#include "game/Platform.h"
#include "game/events/UIEvents.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class LensFlare;
}  // namespace engine

namespace longhaul {

// Marks the root of a driving truck's prefab: its lamps wait for the truck to be placed, and its
// headlight flares fade by the view from this root.
class TruckRootMarker : public MonoBehaviour {};

// One entry of the game manager's lamp table.
struct LightPreset {
    int kind = 0;
    int variant = 0;
    Ref<GameObject> lightPrefab;
};

// The lamp table the game manager hands down when it wakes (GameManager::lightPresets); the lamps
// below the game flow read it here.
class LightPresetTable {
public:
    static void Set(std::vector<LightPreset> presets);
    static const std::vector<LightPreset>& Get();
};

class TruckLightObject : public MonoBehaviour {
public:
    static constexpr int kLeftSignal = 1;
    static constexpr int kRightSignal = 2;
    static constexpr int kHeadlight = 3;
    static constexpr int kHeldControl = 4;
    static constexpr int kUnused = 5;
    static constexpr int kReverse = 6;
    static constexpr int kLowBeam = 7;
    static constexpr int kHighBeam = 8;
    static constexpr int kControlId = 1;

    int lightKind = 0;
    int lightVariant = 0;
    bool underTruckRoot = false;
    bool activated = false;
    Ref<GameObject> lightInstance;

    void Start() override;
    void OnDestroy() override;

    // The prefab of the first table entry of that kind and variant; none, with an error line.
    static Ref<GameObject> FindLightPrefab(int kind, int variant);
    void SetLit(bool lit);
    bool IsLit() const;

    void OnTurnSignalBlink(int side, bool lit);
    void OnHeadlightModeChanged(int mode);
    void OnControlPressed(HudControlId id, float value);
    void OnControlReleased(HudControlId id);
    void OnGearChanged(int gear);
    void OnTeleportRequested(Ref<GameObject> target);

private:
    void Unsubscribe();
    bool subscribed_ = false;
};

// The player truck's headlight mode: the light mode of the TurnSignalController on the game
// manager's truck object; 0 without one.
int PlayerHeadlightMode();

class TruckLightState : public MonoBehaviour {
public:
    // The global shader vector: (headlight, turn signal, max(control, headlight clamped to 0..1),
    // reverse).
    static constexpr std::string_view kShaderVector = "_TruckLightState";

    bool hasTruckRoot = false;
    bool activated = false;
    float headlightLevel = 0.0f;
    float turnSignalLevel = 0.0f;
    float controlLevel = 0.0f;
    float reverseLevel = 0.0f;

    void Start() override;
    void OnDestroy() override;
    void Publish() const;
    static Vector4 Published();

    void OnHeadlightModeChanged(int mode);
    void OnTurnSignalBlink(int side, bool lit);
    void OnGearChanged(int gear);
    void OnControlPressed(HudControlId id, float value);
    void OnControlReleased(HudControlId id);
    void OnTeleportRequested(Ref<GameObject> target);

private:
    bool subscribed_ = false;
};

class HeadlightFlareFader : public MonoBehaviour {
public:
    Ref<LensFlare> flare;
    Ref<Transform> cameraTransform;
    Ref<Transform> truckRoot;
    Vector3 toCamera;
    Vector3 truckForward;
    float fullBrightness = 0.0f;
    float brightness = 0.0f;
    float maxAlignment = 0.6f;
    float minAlignment = 0.23f;
    float wakeAlignment = 0.24f;
    float alignment = 0.0f;
    bool hiddenByCamera = false;

    void Start() override;
    void OnDestroy() override;
    void Update() override;
    bool CacheCamera();
    void OnCameraModeChanged(int mode);
    // The brightness for an alignment: dark at minAlignment and below, full at maxAlignment and
    // above, linear between.
    float BrightnessFor(float value) const;

private:
    bool subscribed_ = false;
};

ENGINE_REFLECT_DECLARE(TruckRootMarker);
ENGINE_REFLECT_DECLARE(LightPreset);
ENGINE_REFLECT_DECLARE(TruckLightObject);
ENGINE_REFLECT_DECLARE(TruckLightState);
ENGINE_REFLECT_DECLARE(HeadlightFlareFader);

}  // namespace longhaul
