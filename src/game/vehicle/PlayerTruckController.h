#pragma once
// The gameplay component on the player truck's root object: couples and uncouples the trailer
// with a character joint, turns the HUD's events into pedals, steering, gears, direction, cruise
// control and horn, reports the fuel, stops the engine on an empty tank, applies the record's
// damage to engine and brakes, and switches the cab's objects and layers with the camera mode.
// The truck object survives scene loads.
#include <memory>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Animator;
class CharacterJoint;
struct Collision;
class Rigidbody;
}  // namespace engine

namespace longhaul {

class Drivetrain;
class FuelTank;
class MobileVehicleInput;
class TruckAudio;
class VehicleAxleSetup;
enum class GearCommand : int;
enum class HornButtonState : int;
enum class HudControlId : int;

// Marks the truck's coupling point; its position is the coupling joint's anchor.
class HitchMarker : public MonoBehaviour {};

class PlayerTruckController : public MonoBehaviour {
public:
    // Beyond this distance (strictly) from where it uncoupled, the truck may couple again.
    static constexpr float kRecoupleDistance = 3.0f;
    // How fast (m/s) the coupling joint pulls a kingpin that stands off the hitch onto it: fast
    // enough to close the gap of a trailer put back at the job start within half a second
    // against the parked wheels' hold.
    static constexpr float kCouplingCloseSpeed = 5.0f;
    static constexpr float kEngineOffDrag = 0.1f;
    static constexpr float kDamageEngineFactor = -0.75f;  // per percent / 100
    static constexpr float kDamageBrakeFactor = -0.5f;    // per percent / 100
    static constexpr int kUncoupleKey = 279;              // End
    static constexpr int kHornKey = 304;                  // left Shift
    static constexpr std::string_view kInteriorLayer = "CabInterior";
    static constexpr std::string_view kExteriorLayer = "CabExterior";
    static constexpr std::string_view kAnimatorFlag = "Open";
    static constexpr std::string_view kLookTargetName = "LookTarget";
    static constexpr std::string_view kCouplingPage = "trailer_coupled";
    static constexpr std::string_view kFuelPage = "refuel";

    Ref<GameObject> hideOnAwakeA;
    Ref<GameObject> hideOnAwakeB;
    Ref<GameObject> signalLights1;
    Ref<GameObject> signalLights2;
    Ref<Animator> animator;
    Ref<GameObject> detailObject;
    bool detailToggled = false;
    bool detailByQuality = false;
    std::vector<Ref<GameObject>> interiorObjects;
    std::vector<Ref<GameObject>> exteriorObjects;
    Ref<CharacterJoint> couplingJoint;
    Ref<GameObject> trailer;  // the coupled trailer, none while uncoupled
    Ref<GameObject> hitch;    // the truck's hitch point
    Ref<Drivetrain> drivetrain;
    Ref<VehicleAxleSetup> axleSetup;
    // The brake-control flag: set while the HUD brake control is held (the same press that
    // brakes the touch input), whether or not the truck has an input source; the brake lamps'
    // flares follow it.
    bool brakeHeld = false;
    Ref<FuelTank> fuelTank;
    float quietFuelLevel = 0.0f;
    Ref<MobileVehicleInput> input;
    int collisionPoints = 0;
    int offencePoints = 0;
    bool couplingAllowed = true;
    Vector3 uncouplePosition;
    Ref<GameObject> interiorModel;
    Ref<GameObject> exteriorModel;
    bool interiorView = false;
    Ref<Object> signalCancelSource;
    bool firstTimeFlag = true;
    Ref<Transform> cameraTarget;
    Ref<Transform> lookTarget;
    // Where the main camera sits in the cabin view.
    Ref<Transform> cabinCameraPoint;
    // Where the effects of the truck itself play (the puff when it spawns with the engine
    // running); the truck's root when none is set.
    Ref<Transform> effectPoint;
    Ref<TruckAudio> truckAudio;
    Ref<Rigidbody> body;
    std::vector<Ref<GameObject>> layerSwapObjectsB;
    std::vector<Ref<GameObject>> layerSwapObjectsA;
    float twistLimit = 80.0f;
    float swingLimit = 15.0f;
    bool hudFlag = false;
    // The horn state and the volume scale last handed to the truck audio.
    bool hornOn = false;
    float volumeScale = 1.0f;
    // Set by the HUD's speed-hold button when pressed below the input's minimum speed for it.
    bool speedHoldRequested = false;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // The main camera never goes down with the truck: a camera seated in its cab leaves first.
    void OnDestroy() override;

    // Moves the trailer's kingpin onto the hitch (without turning it), joins it with the
    // character joint and raises TruckEvents::OnTrailerAttached; nothing while coupling is
    // refused or without a trailer.
    void Couple(const Ref<GameObject>& trailerObject);
    // Removes the joint, refuses coupling until the truck has moved away, freezes the trailer and
    // raises TruckEvents::OnTrailerDetached when one was coupled.
    void Uncouple();
    bool IsCoupled() const { return static_cast<bool>(trailer); }
    bool IsEngineRunning() const;
    void Freeze();
    void Unfreeze();
    void Mute();

    float GetFuel() const;
    void SetFuel(float value);
    void AddFuel(float amount);
    void Refill();
    bool IsTankNearlyFull() const;
    bool IsTankEmpty() const;
    // Raises TruckEvents::OnFuelChanged unless the level is the quiet one; a NaN level becomes 0;
    // no tank or a capacity of 0 or NaN logs and reports nothing.
    void ReportFuel();
    void SetHudFlag(bool value) { hudFlag = value; }

    void ToggleClutch();
    void ClearFirstTimeFlag() { firstTimeFlag = false; }
    void ToggleDetailObject();
    void SelectDirection(int kind);
    void SteerTo(int value);
    void AddOffencePoints() { offencePoints += 100; }
    void ResetPoints() {
        collisionPoints = 0;
        offencePoints = 0;
    }

    // HUD handlers.
    void OnControlPressed(HudControlId id, float value);
    void OnControlReleased(HudControlId id);
    void OnGearCommand(GearCommand code);
    void ToggleCruiseControl();
    void OnHornButton(HornButtonState state);
    // Writes the current record's damage into the engine's torque multiplier and the brakes;
    // kind 0 (a collision) also ends cruise control and counts collision points.
    void ApplyWear(int kind, std::shared_ptr<const Collision> collision);
    // A new truck damage (part 0) is written into the wear at once, so the wear sees an impact's
    // damage whichever of the impact's handlers runs first.
    void OnDamageChanged(int part, float percent);
    void RefreshWear();
    void OnCameraModeChanged(int mode);
    void OnCameraViewChanged(int mode);

    void SetViewLayers(bool inside);
    void SetViewObjects(bool inside);
    void SetViewModel(bool inside);
    void SetDetailByQuality(bool on);
    void ApplyDetailObject();
    void ApplySettings();
    void ApplyGearboxKind();

    // The once-a-second fuel report and the start nudge.
    IEnumerator FuelReportLoop();
    IEnumerator StartNudge();

private:
    // The out-of-fuel stop of the frame update.
    void CheckOutOfFuel();
    bool CruiseOn() const;
    void RequestCruiseOff() const;
    Coroutine fuelLoop_;
    bool outOfFuelStopped_ = false;
};

// The trailer coupling is the player truck controller's.
using TrailerCoupling = PlayerTruckController;

ENGINE_REFLECT_DECLARE(HitchMarker);
ENGINE_REFLECT_DECLARE(PlayerTruckController);

}  // namespace longhaul
