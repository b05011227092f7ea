#pragma once
// One wheel of the player truck: its own ground ray, a spring, a two-stage damper and a bump stop
// in series with a vertical tyre model, the wheel's spin, and magic-formula tyre forces pushed
// into the truck's body at the place of the wheel's visual at rest.
#include <vector>

#include "game/Platform.h"
#include "platform/physics/Physics.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class LineRenderer;
class ParticleEmitter;
class PhysicMaterial;
class Rigidbody;
}  // namespace engine

namespace longhaul {

class Drivetrain;
class SkidMarkMesh;
class VehicleAxleSetup;
class VehicleChassis;

class TyreWheel : public MonoBehaviour {
public:
    static constexpr int kLateralCount = 15;
    static constexpr int kLongitudinalCount = 11;
    static constexpr int kAligningCount = 18;
    static constexpr int kPeakTableSize = 20;

    TyreWheel();

    // ---- settings (the chassis overwrites most of them from its axle settings) ----
    // Place in the axle set-up (also called the wheel position): 0, 1 front, 2 and above rear.
    int wheelIndex = 0;
    int groundMask = 769;  // layers 0, 8 and 9
    Ref<GameObject> visual;
    Ref<GameObject> secondVisual;
    bool showDebugLine = false;
    float tyrePressure = 200.0f;
    float nominalPressure = 200.0f;
    bool flatTyre = false;
    bool tyreModel = true;
    float wheelMass = 50.0f;
    float radius = 0.34f;
    float rimRadius = 0.0f;
    float tyreWidth = 0.2f;
    float travel = 0.2f;
    float spring = 20000.0f;
    float bumpDamper = 4000.0f;
    float reboundDamper = 4000.0f;
    float fastBumpFactor = 0.3f;
    float fastReboundFactor = 0.3f;
    float wheelInertia = 0.0f;
    float brakeTorque = 1500.0f;
    float handbrakeTorque = 0.0f;
    float rollingResistance = 0.018f;
    float bearingTorque = 0.5f;
    float maxSteerAngle = 33.0f;
    float staticCamber = 0.0f;
    float camberFollow = 0.0f;
    float effectSlipThreshold = 4.0f;
    int axleWheelCount = 0;
    int axleCount = 0;

    // Magic-formula coefficients: lateral a0..a14, longitudinal b0..b10, aligning c0..c17.
    std::vector<float> lateralCoefficients;
    std::vector<float> longitudinalCoefficients;
    std::vector<float> aligningCoefficients;

    // ---- grip ----
    float surfaceGrip = 1.0f;
    float lateralGripScale = 1.0f;
    float longitudinalGripScale = 1.0f;
    float pressureGripScale = 1.0f;
    float gripBonusA = 0.0f;  // the stabiliser's slip grip bonus
    float gripBonusB = 0.0f;  // the stabiliser's speed grip bonus
    float surfaceHold = 1.0f;
    float grip = 1.0f;

    // ---- references found at Start ----
    Ref<Rigidbody> body;
    Ref<Transform> bodyTransform;
    Ref<VehicleChassis> chassis;
    Ref<Drivetrain> drivetrain;  // on the chassis's object; none without one
    Ref<VehicleAxleSetup> axleSetup;
    Ref<Transform> visualTransform;
    Ref<Transform> secondVisualTransform;
    float invVisualScale = 1.0f;

    // ---- per-step state ----
    Vector3 wheelPosition;  // world position of the wheel object
    Vector3 visualPosition;  // where the forces act: the visual's rest point (visualRest) in the world
    Vector3 pointVelocity;
    Vector3 suspensionDir = Vector3::up;
    bool grounded = false;
    RaycastHit hit;
    Vector3 contactNormal = Vector3::up;
    float contactCos = 1.0f;
    float hitDistance = 0.0f;
    float compression = 0.0f;
    float overTravel = 0.0f;
    float compressionSpeed = 0.0f;
    float prevCompressionSpeed = 0.0f;
    float predictedCompressionSpeed = 0.0f;
    float predictedCompression = 0.0f;
    float hubOffset = 0.0f;
    float hubVelocity = 0.0f;
    float rollingRadius = 0.34f;
    float tyreDeflection = 0.0f;
    float lateralDeflection = 0.0f;
    float tyreForce = 0.0f;
    float suspensionForce = 0.0f;
    float bumpStopForce = 0.0f;
    float load = 0.0f;
    float angularVelocity = 0.0f;
    float prevAngularVelocity = 0.0f;
    float totalInertia = 0.0f;
    float rollingTorque = 0.0f;
    float resistingTorque = 0.0f;
    float resistingImpulse = 0.0f;
    float maxSpinChange = 0.0f;
    float roadImpulse = 0.0f;
    float couplingImpulse = 0.0f;   // written by the drivetrain
    float reflectedInertia = 0.0f;  // written by the drivetrain
    float gearboxImpulse = 0.0f;    // handed to the drivetrain
    float brakeInput = 0.0f;
    float handbrakeInput = 0.0f;
    float steerInput = 0.0f;
    float antiRollForce = 0.0f;
    float holdForce = 0.0f;  // the standing wheel's static friction along the ground (N)
    int surfaceIndex = 0;
    Ref<PhysicMaterial> currentMaterial;
    int surfaceType = 0;
    bool surfaceLocked = false;
    bool smokeOnSurface = true;
    bool marksOnSurface = true;
    float speedKmh = 0.0f;
    bool driven = false;
    float minSlipSpeed = 8.0f;
    bool flatInUse = false;

    // Contact frame of the last grounded step.
    Vector3 axleDir = Vector3::right;
    Vector3 lateralDir = Vector3::right;
    Vector3 longitudinalDir;  // zero until the first contact
    float steerAngle = 0.0f;
    float lastSteerAngle = 0.0f;
    float camber = 0.0f;
    Vector3 tyreForceVector;
    float slipSpeed = 0.0f;
    float slipSpeedCombined = 0.0f;
    float slipSpeedSmoke = 0.0f;

    // ---- tyre vertical model (Initialize) ----
    float sidewall = 0.0f;
    float tyreStiffness = 0.0f;
    float tyreDampingRatio = 0.6f;
    float criticalTyreDamping = 0.0f;
    float tyreDamping = 0.0f;
    float lateralTyreStiffness = 0.0f;
    float longitudinalTyreStiffness = 0.0f;

    // ---- tyre force model ----
    std::vector<float> peakSlipRatioTable;
    std::vector<float> peakSlipAngleTable;
    float peakSlipRatio = 0.0f;
    float peakSlipAngle = 0.0f;
    float slipStateX = 0.0f;
    float slipStateY = 0.0f;
    float slipRateX = 0.0f;
    float slipRateY = 0.0f;
    float slipRatio = 0.0f;
    float slipAngle = 0.0f;
    float normSlipX = 0.0f;
    float normSlipY = 0.0f;
    float relaxStiffLong = 0.0f;
    float relaxStiffLat = 0.0f;
    float relaxLengthLong = 0.0f;
    float relaxLengthLat = 0.0f;
    float peakLongitudinalForce = 0.0f;
    float peakLateralForce = 0.0f;
    float peakAligningMoment = 0.0f;
    float longitudinalForce = 0.0f;
    float lateralForce = 0.0f;
    float aligningMoment = 0.0f;
    float surfaceSpeed = 0.0f;
    float longitudinalSpeed = 0.0f;
    float lateralSpeed = 0.0f;
    float absLongitudinalSpeed = 0.0f;

    // ---- display (TyreWheelVisuals.cpp) ----
    float visualAngle = 0.0f;  // accumulated spin, radians
    // The visual's place in the wheel's frame before the display moved it, taken from each new
    // visual (restVisual) as it comes: the forces act there whatever the visual shows.
    Vector3 visualRest;
    Ref<Transform> restVisual;
    Ref<LineRenderer> debugLine;
    Ref<SkidMarkMesh> skidMarks;
    Ref<ParticleEmitter> smokeEmitter;
    int skidIndex = -1;  // -1: no open strip
    float skidIntensity = 0.0f;
    float smokeIntensity = 0.0f;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    // Smoke, then the visuals, every frame.
    void Update() override;

    // The chassis's skid marks and their smoke emitter, and the spring-force line.
    void SetUpEffects();
    // Spin, steer and compression of the visuals; camber on the wheel object.
    void UpdateVisuals();
    // One smoke particle while the wheel slips on a smoking surface.
    void EmitSmoke();
    // Continues the skid strip while the wheel slides on a marking surface; ends it otherwise.
    void UpdateSkidMarks();
    // The spring-force line of a grounded step; hidden in the air.
    void UpdateDebugLine();
    // Takes visualRest from the current visual, which stands where it was put.
    void TakeVisualRest();

    void Initialize();
    void ResetGrip() { grip = surfaceGrip; }

    Vector3 ContactForces(float load, Vector3 normal);
    float TyreVerticalForce();
    float SpringDamperForce(float compression);
    float BumpStopForce(float overTravel);
    // This wheel's share of the body's weight (kg) for the low-speed holding forces.
    float StaticLoadShare() const;
    static float ClampedDriveImpulse(float limit, float roadImpulse, float inertia, float spin);
    // Compression speed along the contact normal on near-level contacts (cos >= 0.99), else along
    // the suspension axis.
    static float CompressionSpeed(const Vector3& pointVelocity, const Vector3& contactNormal,
                                  const Vector3& suspensionDir, float contactCos);

    static float FastAtan(float x);
    float LongitudinalForce(float fzKn, float slipRatio);
    float LateralForce(float fzKn, float slipAngleDeg, float camberDeg);
    float AligningMoment(float fzKn, float slipAngleDeg, float camberDeg);
    void CombinedForces(float loadN);
    void BuildPeakSlipTables(int count);
    void PeakSlipAtLoad(float fzKn);
    void FindPeakSlips(int index, int steps, float fzKn);

    // Combined slip: sqrt(slip ratio^2 + slip angle^2).
    float CombinedSlip() const;
    bool tyreModelActive() const { return tyrePressure != 0.0f && tyreModel && !flatTyre; }

private:
    float ChassisStepScale() const;  // fixed step / 0.02
    float ChassisStepRatio() const;  // 0.02 / fixed step
    void AirborneStep(float dt);
    void SpinRule();
    void LookUpSurface();
    void HoldingForces();
    float Coefficient(const std::vector<float>& c, int i) const { return i < int(c.size()) ? c[i] : 0.0f; }
};

ENGINE_REFLECT_DECLARE(TyreWheel);

}  // namespace longhaul
