#pragma once
// A car of the sensor-driven traffic: follows a car lane point by point, senses the road ahead
// with a fan of rays, keeps its speed, steers, signals, overtakes, changes lanes, may pull a
// trailer, and runs on wheel physics near the camera and on the kinematic mover far from it.
//
// Threads (see TrafficCarManager.h):
// - The main thread writes the input record (pose, axes, speed, the player's position and
//   velocity, a pose sequence number, the raw ray hits, the bump and the horn request); the worker
//   copies it whole at the start of its think step.
// - The worker's state (targets, lane, distance, controls, manoeuvres) changes only on the worker,
//   or on the main thread while it holds the cars lock. At the end of each think (and after every
//   such main-thread change) the car publishes it whole in the output record, which the main
//   thread applies to the mover and the vehicle in its frame and physics steps and which every
//   query reads.
// - Each record is copied under the car's own small lock.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "game/Platform.h"
#include "game/traffic/cars/ITrafficCar.h"
#include "platform/math/Color.h"
#include "platform/math/LayerMask.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class AudioSource;
class HingeJoint;
class Renderer;
class Rigidbody;
struct Collision;
}  // namespace engine

namespace longhaul {
class WheelColliderVehicle;
}

namespace longhaul::cars {

class TrafficCarKinematicMover;
class TrafficCarTrailer;

class TrafficCarController : public MonoBehaviour, public ITrafficCar {
public:
    // The sensor fan holds at most this many rays; `rayCount` is clamped to [2, kMaxRays].
    static constexpr int kMaxRays = 16;
    static constexpr float kDespawnTargetDistance = 200.0f;
    static constexpr float kTrailerWheelDistance = 50.0f;
    static constexpr float kSingleLaneSpeedCap = 13.0f;
    // The player's truck and trailer stand taller than the rays pass (they run under the bodies),
    // so the car also tests points along them: at most kPlayerRigPoints, a corridor of
    // kPlayerRigHalfWidth to each side and kPlayerRigReach plus kPlayerRigReachPerClosing x the
    // closing speed ahead of the car's position.
    static constexpr int kPlayerRigPoints = 8;
    static constexpr float kPlayerRigHalfWidth = 2.4f;
    static constexpr float kPlayerRigReach = 5.0f;
    static constexpr float kPlayerRigReachPerClosing = 2.0f;
    static constexpr float kPlayerRigHeight = 3.0f;
    // Game seconds a car stands in a stand-off with the player's truck before it leaves the road,
    // and the speed under which it counts as standing: a braked car pushed along by the queue
    // behind it, or creeping on under the truck, stands as well as one at rest.
    static constexpr float kStandOffSeconds = 8.0f;
    static constexpr float kStandOffSpeed = 0.5f;

    // Steering
    float reachDistance = 3.75f;
    // Steering Sensitivity
    float coneAngleFast = 20.0f;
    float coneAngleSlow = 260.0f;
    float sensitivitySpeedHigh = 7.0f;
    float sensitivitySpeedLow = 2.0f;
    float steerTime = 0.75f;
    float approachThrottleFactor = 1.0f;
    float approachBrakeFactor = 0.5f;
    float steerKp = 1.0f;
    float steerKi = 0.0f;
    float steerKd = 0.0f;
    // Raycast
    LayerMask sensorMask;
    Vector3 sensorOffset{};
    float rayStartOffset = 0.0f;
    float fanAngleMax = 102.0f;
    float fanAngleMin = 50.0f;
    float rayLengthMax = 8.0f;
    float rayLengthMin = 3.0f;
    float rayLengthSpeedLow = 4.0f;
    float rayLengthSpeedHigh = 20.0f;
    float fanSteerAngle = 46.0f;
    int rayCount = 5;
    // Overtaking
    float overtakeGap = 20.0f;
    // Speed
    float maxSpeedHigh = 20.0f;
    float maxSpeedLow = 6.0f;
    // Sound
    Ref<AudioSource> engineSoundPrefab;
    float soundDistance = 40.0f;
    // Other
    float physicsDistance = 50.0f;
    Ref<GameObject> leftBlinker;
    Ref<GameObject> rightBlinker;
    float blinkInterval = 1.0f;
    bool spawnRestricted = false;
    // Trailers
    bool trailersEnabled = false;
    float trailerChance = 0.4f;
    std::vector<Ref<TrafficCarTrailer>> trailerPrefabs;
    Ref<Transform> hitchPoint;
    // Random color
    bool randomColor = false;
    std::vector<Ref<Renderer>> colorRenderers;
    std::string colorProperty = "_Color";
    // Debug (read-only)
    bool physicsActive = false;

    // Set by the spawner: placed more than 400 m away.
    bool farSpawn = false;

    ~TrafficCarController() override;

    // Once, by the pool: caches the body, the vehicle and the mover, draws the maximum speed,
    // creates the engine sound and listens for the horn.
    void Init();
    // Activation from the pool and deactivation; nothing when the state is already `on`.
    virtual void SetActive(bool on);

    // Main thread.
    void FrameUpdate() override;
    void RefreshPose() override;
    void SenseAhead();
    // Worker thread.
    void Think(float dt) override;
    void ComputeLocalTargets();
    void Drive(float dt);
    // Publishes the controls; the main thread hands the published ones to the mover or vehicle.
    void ApplyControls();
    // Main thread: the published controls and limits into the mover or the vehicle.
    void ApplyOutput();

    // Lanes and spawner (worker, or main thread under the cars lock).
    void SetTargets(bool nextValid, const Vector3& target, const Vector3& next);
    void BlinkersOff();
    void StartBlinker(bool left, bool timed);
    void SetOvertaking(bool on);
    void SetChangingLane(bool on);
    void SetHolding(bool on);
    bool IsLaneClear(bool toLeft);
    void TryOvertake();
    void UpdateLaneChange();

    // The car's lane and its place on it. The setters take the cars lock and publish.
    TrafficCarLane* lane() const;
    void SetLane(TrafficCarLane* value);
    float distance() const;
    void SetDistance(float value);
    float previousDistance() const;
    void SetPreviousDistance(float value);
    float laneSpeedLimit() const;
    void SetLaneSpeedLimit(float value);
    // Places the car: lane, distance and first targets at once (main thread).
    void Place(TrafficCarLane* onLane, float atDistance, const Vector3& firstTarget, const Vector3& next = {},
               bool nextValid = false);

    float speed() const;
    float steer() const;
    bool active() const { return active_.load(std::memory_order_acquire); }
    bool holding() const;
    bool overtaking() const;
    bool changingLane() const;
    bool kinematic() const { return kinematic_; }
    Vector3 up() const;
    bool hasTrailer() const { return trailersEnabled && trailerAttached_; }
    float maxSpeed() const { return maxSpeed_; }
    Vector3 target() const;
    Vector3 nextTarget() const;
    bool nextTargetValid() const;
    float throttle() const;
    float brake() const;
    bool sensorHit() const;
    ITrafficCar* carAhead() const;
    Ref<TrafficCarTrailer> trailer() const { return trailer_; }
    Ref<HingeJoint> joint() const { return joint_; }
    Ref<AudioSource> engineSound() const { return engineSound_; }
    Ref<GameObject> litBlinker() const { return litBlinker_; }
    float rayLength() const;

    // ITrafficCar.
    float GetTargetSpeed() const override;
    float GetSpeed() const override;
    float GetSteer() const override;
    bool IsHolding() const override;
    void GiveWay() override;
    Vector3 GetPosition() const override;
    Vector3 GetForward() const override;
    Vector3 GetVelocity() const override;
    bool IsManoeuvring() const override;
    bool IsOvertaking() const override;
    TrafficCarLane* GetLane() const override;
    bool IsActive() const override { return active(); }
    bool RequiresHeadingCheck() const override { return false; }
    void OnLaneRemoved() override;
    void ForgetCar(const ITrafficCar* gone) override;

    // Engine messages.
    IEnumerator StartRoutine() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnCollisionEnter(const Collision& collision) override;
    // The horn: the truck asks the cars ahead of it to give way.
    void OnHorn(Ref<Object> vehicle);

    // One raw ray result of SenseAhead, judged by the next think.
    struct RayHit {
        bool hit = false;
        bool hasParent = false;
        ITrafficCar* car = nullptr;
        Vector3 point{};
        float distance = 0.0f;
    };

    struct Input {
        Vector3 position{};
        Quaternion rotation = Quaternion::identity;
        float speed = 0.0f;
        Vector3 playerPosition{};
        Vector3 playerVelocity{};
        // Points along the player's truck and its coupled trailer (scene positions).
        std::array<Vector3, kPlayerRigPoints> playerRig{};
        int playerRigCount = 0;
        std::uint64_t poseSequence = 0;
        bool kinematic = false;
        bool hasTrailer = false;
        // The rays of the last SenseAhead and the pose they were cast from.
        std::array<RayHit, kMaxRays> hits{};
        int hitCount = 0;
        std::uint64_t senseSequence = 0;
        Vector3 sensePosition{};
        Quaternion senseRotation = Quaternion::identity;
        ITrafficCar* bumpCar = nullptr;
        float bumpDistance = 0.0f;
        bool bumped = false;
        bool hornRequest = false;
    };

    struct Output {
        float throttle = 0.0f;
        float brake = 0.0f;
        float steer = 0.0f;
        float speedLimit = 0.0f;
        Vector3 target{};
        Vector3 nextTarget{};
        bool nextTargetValid = false;
        TrafficCarLane* lane = nullptr;
        float distance = 0.0f;
        float previousDistance = 0.0f;
        float laneSpeedLimit = 0.0f;
        Vector3 pathDirection{};
        bool hasPath = false;
        bool holding = false;
        bool overtaking = false;
        bool changingLane = false;
        bool sensorHit = false;
        ITrafficCar* carAhead = nullptr;
        float fanWidth = 0.0f;
        float fanCentre = 0.0f;
        float rayLength = 0.0f;
        // A blinker the worker asked for: a serial that grows with each request.
        std::uint64_t blinkerSerial = 0;
        bool blinkerLeft = false;
        bool blinkerTimed = false;
        // The pose the worker last judged, for the queries.
        Vector3 position{};
        Vector3 forward{0.0f, 0.0f, 1.0f};
        Vector3 up{0.0f, 1.0f, 0.0f};
        float speed = 0.0f;
    };

    Input ReadInput() const;
    Output ReadOutput() const;
    // Main thread: the pose cache as the next think sees it (tests and the spawner).
    void SetPose(const Vector3& position, const Quaternion& rotation, float currentSpeed);
    void SetPlayer(const Vector3& position, const Vector3& velocity);
    // Main thread, under the cars lock: the world moved by -shift; the targets and the cached
    // poses move with it.
    void ShiftOrigin(const Vector3& shift);
    // Lets the pool and fixtures override the drawn maximum speed.
    void SetMaxSpeed(float value);
    // Points along the player's truck (cab front, middle, frame end) and its coupled trailer
    // (front to rear), in scene positions; the count written.
    static int PlayerRigPoints(std::array<Vector3, kPlayerRigPoints>& points);
    // A point of the rig stands in the corridor ahead of a car at `position` heading `forward`
    // (right `right`) at `speed`, the closing speed taken against the player's velocity.
    static bool PlayerRigInWay(const Vector3& position, const Vector3& forward, const Vector3& right, float speed,
                               const Vector3& playerVelocity, const Vector3* rig, int count);
    // The car stands for the rig in its way, in front of the truck's cab, while the truck stands
    // too: the two would wait for each other, and neither can back away.
    static bool InStandOff(const Vector3& position, const Vector3& forward, const Vector3& right, float speed,
                           const Vector3& playerPosition, const Vector3& playerForward, const Vector3& playerVelocity,
                           const Vector3* rig, int count);

private:
    friend class TrafficCarLane;
    friend class TrafficCarLaneGroup;

    void Activate();
    float standOffTime_ = 0.0f;  // main thread
    void Deactivate();
    void AttachTrailer();
    void PlaceTrailer(bool move);
    void Recolour();
    void SwitchToPhysics();
    void SwitchToKinematic();
    void UpdateBlinkers(float dt);
    void JudgeHits();
    void Publish();
    void Brake() { throttle_ = 0.0f, brake_ = 1.0f; }
    float MoverLimit() const { return speedLimit_; }
    void SetLimits(float v) { speedLimit_ = v; }
    float PathLength() const;

    // References found at initialisation.
    Ref<Rigidbody> body_;
    Ref<WheelColliderVehicle> vehicle_;
    Ref<TrafficCarKinematicMover> mover_;
    Ref<AudioSource> engineSound_;
    Ref<TrafficCarTrailer> trailer_;
    Ref<HingeJoint> joint_;
    bool initialised_ = false;
    bool hornBound_ = false;
    float maxSpeed_ = 0.0f;

    std::atomic<bool> active_{false};
    bool kinematic_ = false;
    bool trailerAttached_ = false;

    // The two records and their lock.
    mutable std::mutex recordLock_;
    Input input_;
    Output output_;

    // Main-thread cache.
    Vector3 position_{};
    Quaternion rotation_ = Quaternion::identity;
    float speed_ = 0.0f;
    std::uint64_t poseSequence_ = 0;
    std::uint64_t senseSequence_ = 0;
    std::uint64_t appliedBlinker_ = 0;
    Ref<GameObject> litBlinker_;
    float toggleTimer_ = 0.0f;
    float timeOn_ = 0.0f;
    bool timedBlinker_ = false;

    // Worker state (or main thread under the cars lock).
    Input in_;
    std::uint64_t lastPose_ = 0;
    std::uint64_t lastSense_ = 0;
    Vector3 forward_{0.0f, 0.0f, 1.0f};
    Vector3 right_{1.0f, 0.0f, 0.0f};
    Vector3 up_{0.0f, 1.0f, 0.0f};
    TrafficCarLane* lane_ = nullptr;
    float distance_ = 0.0f;
    float previousDistance_ = 0.0f;
    Vector3 target_{};
    Vector3 nextTarget_{};
    Vector3 previousTarget_{};
    bool nextTargetValid_ = false;
    bool waitingForTarget_ = false;
    float laneSpeedLimit_ = 0.0f;
    float speedLimit_ = 0.0f;
    float throttle_ = 0.0f;
    float brake_ = 0.0f;
    float steer_ = 0.0f;
    float integral_ = 0.0f;
    float previousError_ = 0.0f;
    float coneWidth_ = 0.0f;
    float localTargetX_ = 0.0f, localTargetY_ = 0.0f;
    float localNextX_ = 0.0f, localNextY_ = 0.0f;
    float localPlayerX_ = 0.0f, localPlayerY_ = 0.0f;
    float distanceToTarget_ = 0.0f;
    bool sensorHit_ = false;
    float hitDistance_ = 0.0f;
    ITrafficCar* carAhead_ = nullptr;
    Vector3 debugCurvePoint_{}, debugHitPoint_{};
    float debugOffset_ = 0.0f;
    bool overtaking_ = false;
    bool changingLane_ = false;
    ITrafficCar* overtakenCar_ = nullptr;
    float gapBehind_ = 0.0f, gapAhead_ = 0.0f;
    bool holding_ = false;
    bool releasePending_ = false;
    float releaseTimer_ = 0.0f;
    ITrafficCar* bumpedCar_ = nullptr;
    float bumpDistance_ = 0.0f;
    bool leftSideMemory_ = false;
    float fanWidth_ = 0.0f;
    float fanCentre_ = 0.0f;
    float rayLength_ = 0.0f;
    float accumulated_ = 0.0f;
    std::uint64_t blinkerSerial_ = 0;
    bool blinkerLeft_ = false;
    bool blinkerTimed_ = false;
};

ENGINE_REFLECT_DECLARE(TrafficCarController);

}  // namespace longhaul::cars
