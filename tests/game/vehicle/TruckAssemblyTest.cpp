// The driving truck from its record: the model prefab instantiated at the saved pose and
// configured from the record (power and damage, brakes, final drive, speed limit, fuel).
#include <gtest/gtest.h>

#include <memory>

#include "game/career/GameServices.h"
#include "game/career/PaintHelper.h"
#include "game/career/PaintMaterialOps.h"
#include "game/career/PartShop.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/FuelTank.h"
#include "game/vehicle/PaintSwitcher.h"
#include "game/vehicle/TruckPartsView.h"
#include "game/vehicle/TruckSnapshotCamera.h"
#include "game/vehicle/TruckSpawner.h"
#include "game/vehicle/TyreWheel.h"
#include "game/vehicle/VehicleDamageDeformer.h"
#include "game/vehicle/WheelModelSwapper.h"
#include "game/vehicle/VehicleAxleSetup.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/assets/Resources.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/LODGroup.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// Covers the spawner from two sides. The narrow tests hand a small model built in code to
// ConfigureComponents, so each number can be traced to one input. The wider ones load the
// content's starter truck and run SpawnDrivingTruck, which also brings in the career manager,
// events, paint, the level-of-detail merge and the damage deformer. Both sides get their record
// from Record(), and googletest builds a new fixture object for each test, so a changed definition
// does not carry over to the next one.
class TruckAssemblyTest : public CareerTest {
protected:
    // A model made in code: drivetrain (6000 rpm, top ratio 1, final drive 6.09), axle set-up
    // with a 0.34 m front-left wheel, a vehicle input and a fuel tank.
    struct Model {
        // Handles to the parts the tests read back after configuring. They refer to the same
        // components that hang on the object, so a change made through the object shows up here.
        // The tank handle stays empty when the model is made without one.
        Ref<GameObject> object;
        Ref<Drivetrain> drivetrain;
        Ref<VehicleAxleSetup> axles;
        Ref<VehicleInput> input;
        Ref<FuelTank> tank;
    };
    // Builds the smallest model that ConfigureComponents can be checked on. Only the front-left
    // wheel exists; the other wheel slots of both axles are left as AxleSettings creates them.
    // Passing false leaves out the fuel tank, which is how the fault test reaches the logged
    // error.
    static Model MakeModel(bool withTank = true) {
        Model m;
        m.object = GameObject::Create("Model");
        // The object is switched off before its first component is added, and neither this
        // function nor the tests using it switch it on again. The drivetrain, axles and input are
        // therefore filled in by hand rather than by running frames.
        m.object->SetActive(false);
        m.drivetrain = m.object->AddComponent<Drivetrain>();
        m.drivetrain->maxRpm = 6000.0f;
        // Reverse, neutral and three forward gears. The last entry is the top gear, and its ratio
        // of 1 means the final drive alone stands between engine and wheel there. The expected
        // values of the parts test hold for this model, so changing the rpm, the ratios, the final
        // drive or the wheel radius means working them out again.
        m.drivetrain->gearRatios = {-5.0f, 0.0f, 5.0f, 2.0f, 1.0f};
        m.drivetrain->finalDrive = 6.09f;
        m.axles = m.object->AddComponent<VehicleAxleSetup>();
        m.axles->frontAxle = std::make_shared<AxleSettings>();
        m.axles->rearAxle = std::make_shared<AxleSettings>();
        Ref<GameObject> wheelObject = GameObject::Create("WheelFrontLeft");
        wheelObject->transform()->SetParent(m.object->transform(), false);
        m.axles->frontAxle->leftWheel = wheelObject->AddComponent<TyreWheel>();
        m.axles->frontAxle->leftWheel->radius = 0.34f;
        m.input = m.object->AddComponent<KeyboardVehicleInput>();
        if (withTank) m.tank = m.object->AddComponent<FuelTank>();
        return m;
    }

    // Makes a record for whatever the definition member holds at the moment of the call. A test
    // that wants another truck or another engine power must change the definition first, because
    // the power is copied into the record here and a later change would not reach it. The capacity
    // of 400 is the figure the tank is later expected to report.
    std::shared_ptr<TruckRecord> Record(std::initializer_list<std::pair<Ref<PartDefinition>, bool>> parts = {}) {
        auto truck = MakeTruck(definition, parts);
        truck->cachedEnginePower = definition->enginePower;
        truck->cachedFuelCapacity = 400.0f;
        return truck;
    }

    // Gives each test a plain generated definition. Tests of the real starter truck overwrite the
    // member with the one loaded from the content pack before they call Record().
    void SetUp() override {
        CareerTest::SetUp();
        definition = MakeTruckDefinition({});
    }

    Ref<TruckDefinition> definition;
    TruckSpawner spawner;
};

// At 40 damage the engine keeps 0.7 of its torque, while the rated power is still the definition's
// full figure. Damage therefore acts through the multiplier alone and is not also taken off
// maxPowerHp, which would count it twice. Both axles must end up with the same brake torque.
TEST_F(TruckAssemblyTest, DamageScalesTheEngineAndTheBrakes) {
    Model m = MakeModel();
    auto truck = Record();
    truck->damage = 40;
    spawner.ConfigureComponents(*truck, m.object);
    EXPECT_NEAR(m.drivetrain->torqueMultiplier, 0.7f, 1e-5f);
    EXPECT_FLOAT_EQ(m.drivetrain->maxPowerHp, definition->enginePower);
    EXPECT_FLOAT_EQ(m.axles->frontAxle->brakeTorque, 5200.0f);
    EXPECT_FLOAT_EQ(m.axles->rearAxle->brakeTorque, 5200.0f);
}

TEST_F(TruckAssemblyTest, TheStockTopSpeedIsRoundedHalfToEven) {
    struct Case {
        float rpm, radius, ratio, finalDrive, expected;
    };
    // The expected values agree with rpm / 60 × 2π × radius × 3.6 / (ratio × final drive), the
    // wheel's rim speed in km/h. The first case gives about 147.3 and becomes 147; the second
    // gives about 261.4 and becomes 261. The result is compared as a whole number, so a version
    // that kept the fraction would not pass.
    for (const Case& c : {Case{7000.0f, 0.34f, 1.0f, 6.09f, 147.0f}, Case{4000.0f, 0.52f, 1.0f, 3.0f, 261.0f}}) {
        EXPECT_FLOAT_EQ(TruckSpawner::StockTopSpeed(c.rpm, c.radius, c.ratio, c.finalDrive), c.expected) << c.rpm;
    }
}

// Both cases carry the same part worth 10 of top speed, and only the second part differs. The
// final drive must come out the same each time, dropping from 6.09 to 5.715, a longer gearing that
// turns the engine slower at a given road speed. The limiter part affects only the speed limit
// handed to the input: 151 with it, 90 without.
TEST_F(TruckAssemblyTest, PartsSpeedRaiseTheFinalDriveAndTheLimiterDecidesTheSpeedLimit) {
    auto faster = MakePart("Tuning", {{TruckParameter::TopSpeed, 10.0f}});
    auto unlimited = MakePart("NoLimiter", {{TruckParameter::SpeedLimiterOff, 1.0f}});
    struct Case {
        bool limiterOff;
        float speedLimit;
    };
    for (const Case& c : {Case{true, 151.0f}, Case{false, 90.0f}}) {
        // A new model for each case, since configuring writes the final drive back into the
        // drivetrain. Reusing the first model would start the second case from 5.715 instead of
        // 6.09.
        Model m = MakeModel();
        auto truck = c.limiterOff ? Record({{faster, true}, {unlimited, true}}) : Record({{faster, true}});
        spawner.ConfigureComponents(*truck, m.object);
        EXPECT_NEAR(m.drivetrain->finalDrive, 5.715f, 5e-4f);
        EXPECT_FLOAT_EQ(m.input->speedLimit, c.speedLimit) << c.limiterOff;
        EXPECT_FLOAT_EQ(m.tank->GetCapacity(), 400.0f);
        // The tank has to take its level from the record as well as its capacity, so the fuel the
        // player had left is kept and not replaced by a full tank.
        EXPECT_FLOAT_EQ(m.tank->GetFuel(), truck->GetFuel());
        Object::DestroyImmediate(m.object);
    }
}

// Two independent faults, each expected to log exactly one error. Searching the log by a piece of
// the message keeps the two counts apart, although both runs write to the same log.
TEST_F(TruckAssemblyTest, FaultsLogOnceAndTheConfigurationGoesOn) {
    // Without a tank the configuration logs and ends.
    Model noTank = MakeModel(false);
    spawner.ConfigureComponents(*Record(), noTank.object);
    EXPECT_EQ(CountLog(LogType::Error, "no fuel tank"), 1);

    // An engine power of 0 takes the engine's share from 1.
    definition->enginePower = 0.0f;
    Model m = MakeModel();
    auto truck = Record();
    truck->damage = 40;
    spawner.ConfigureComponents(*truck, m.object);
    EXPECT_NEAR(m.drivetrain->torqueMultiplier, 0.7f, 1e-5f);
    EXPECT_EQ(CountLog(LogType::Error, "no engine power"), 1);
}

// A model name that the pack does not hold must not cost the player the truck. One error naming
// the model is logged, and the spawn still returns an object with a chassis and a controller,
// registered with the manager, so code that follows manager->playerTruck and manager->truckObject
// has something to work on.
TEST_F(TruckAssemblyTest, AModelThatCannotBeLoadedGivesTheBareTruck) {
    UseContentPack();
    definition->modelName = "NoSuchTruck";
    Ref<GameObject> object = spawner.SpawnDrivingTruck(Record());
    ASSERT_TRUE(object);
    EXPECT_EQ(CountLog(LogType::Error, "NoSuchTruck"), 1);
    EXPECT_TRUE(object->GetComponent<VehicleChassis>());
    EXPECT_EQ(manager->playerTruck, object->GetComponent<PlayerTruckController>());
    EXPECT_EQ(manager->truckObject, object);
}

TEST_F(TruckAssemblyTest, TheStarterModelStandsAtTheSavedPoseAndSimulatesOnlyAfterTheSpawnEvent) {
    UseContentPack();
    // The content's own starter definition with its default parts, on the starter model.
    definition = Resources::Load<TruckDefinition>("definitions/trucks/Starter");
    ASSERT_TRUE(definition);
    auto truck = Record();
    GameServices::GetPartShop().InitDefaultParts(*truck);
    truck->SetPosition(Vector3(0.0f, 1.0f, 0.0f));
    truck->SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    // A working snapshot camera is put into the scene on purpose. Without one, a render count of 0
    // would prove nothing about whether spawning asks for a picture.
    Ref<GameObject> snapshotObject = GameObject::Create("SnapshotCamera");
    Ref<Camera> snapshotCamera = snapshotObject->AddComponent<Camera>();
    snapshotObject->AddComponent<TruckSnapshotCamera>();
    const Ref<Texture2D> thumbnail = truck->thumbnail;
    // Starts as false, so the later check fails both when the body was already simulating at the
    // event and when the event was never raised at all.
    bool kinematicAtEvent = false;
    // The handler finds the truck through the manager, so the manager must already know the new
    // object when the event goes out. A truck whose body is still kinematic at that point cannot
    // fall or be pushed while listeners set themselves up.
    HandlerToken token = GameEvents::AddOnPlayerTruckSpawned([&] {
        Ref<Rigidbody> body = manager->truckObject->GetComponent<Rigidbody>();
        kinematicAtEvent = body && body->isKinematic();
    });
    Ref<GameObject> object = spawner.SpawnDrivingTruck(truck);
    // Removed before the first assertion that can end the test. The handler captures locals by
    // reference, and an early return with it still registered would leave the event pointing at
    // variables that no longer exist.
    GameEvents::RemoveOnPlayerTruckSpawned(token);
    ASSERT_TRUE(object);
    ASSERT_TRUE(object->GetComponent<Drivetrain>());
    EXPECT_TRUE(kinematicAtEvent);
    EXPECT_FALSE(object->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_TRUE(Quaternion::Angle(object->transform()->rotation(), Quaternion::Euler(0.0f, 90.0f, 0.0f)) < 0.01f);
    EXPECT_EQ(manager->spawnedTruck, object);
    EXPECT_EQ(manager->currentTruck, truck);
    // Its body is merged into two levels of detail, its parts are shown, and no snapshot is taken.
    Ref<Transform> lods = object->transform()->Find("LODs");
    ASSERT_TRUE(lods);
    ASSERT_TRUE(lods->gameObject()->GetComponent<LODGroup>());
    EXPECT_EQ(lods->gameObject()->GetComponent<LODGroup>()->lodCount(), 2);
    // The separate cab object must be gone once its mesh has gone into the merged levels; if it
    // stayed, the cab would be drawn twice. The marker search just below includes inactive
    // objects, so a marker that was merely hidden would also be found.
    EXPECT_FALSE(object->transform()->Find("Body/Exterior/Cab"));
    EXPECT_EQ(object->GetComponentsInChildren<ModelMarker>(true).size(), 0u);
    EXPECT_EQ(snapshotCamera->renderCount(), 0);
    EXPECT_EQ(CountLog(LogType::Error, "TruckPartsView"), 0) << "every modelled part has its anchor and prefab";
    // The merge destroyed none of the objects the controller switches or follows.
    const Ref<PlayerTruckController> controller = object->GetComponent<PlayerTruckController>();
    for (const Ref<GameObject>& kept : {controller->hitch, controller->interiorModel, controller->exteriorModel,
                                        controller->signalLights1, controller->signalLights2}) {
        EXPECT_TRUE(kept);
    }
    EXPECT_TRUE(controller->cameraTarget);
    EXPECT_TRUE(controller->lookTarget);
    EXPECT_FALSE(controller->interiorObjects.empty() || controller->exteriorObjects.empty());
    // Exactly one child per anchor: none would mean the part was not shown, and two would mean it
    // was placed twice.
    for (const char* anchor : {"Body/BodyAnchor", "Body/TankAnchor"}) {
        ASSERT_TRUE(object->transform()->Find(anchor)) << anchor;
        EXPECT_EQ(object->transform()->Find(anchor)->childCount(), 1) << anchor;
    }
    EXPECT_EQ(truck->thumbnail, thumbnail);
}

}  // namespace
}  // namespace longhaul::test

namespace longhaul::test {
namespace {

// The content's starter truck spawns in its saved paint: the body part and the merged body take
// paint material A, the tank material B, all with the saved colours and mode, and no error is
// logged on the way (every paint material is in the pack).
TEST_F(TruckAssemblyTest, TheSpawnedTrucksRenderersCarryItsSavedPaint) {
    UseContentPack();
    definition = Resources::Load<TruckDefinition>("definitions/trucks/Starter");
    ASSERT_TRUE(definition);
    auto truck = Record();
    GameServices::GetPartShop().InitDefaultParts(*truck);
    const std::shared_ptr<TruckPartRecord> paint = PaintHelper::FindPaintRecord(*truck);
    ASSERT_TRUE(paint);
    ASSERT_TRUE(paint->definition);
    // Four different channel values, so a swapped channel or a default white or black cannot pass
    // for the saved colour.
    const Color saved(0.1f, 0.4f, 0.7f, 1.0f);
    paint->savedColours[0] = saved;
    paint->savedMode = 0;
    profile->GetTrucks() = {truck};
    Ref<GameObject> object = spawner.SpawnDrivingTruck(truck);
    ASSERT_TRUE(object);
    ASSERT_TRUE(object->GetComponent<PaintSwitcher>());
    // Goes through the log entry by entry instead of counting, so a failure shows the text of each
    // error.
    for (const LogEntry& entry : log().entries()) {
        if (entry.type == LogType::Error) ADD_FAILURE() << "error logged: " << entry.message;
    }

    // Checks one renderer for material name, first colour and mode, where saved mode 0 is expected
    // as -0.9 in the material property. An ASSERT inside a lambda returns from the lambda only, so
    // one bad renderer is reported and the remaining ones are still checked.
    const auto expectPainted = [&](const Ref<engine::Renderer>& renderer, const std::string& material) {
        ASSERT_TRUE(renderer);
        ASSERT_TRUE(renderer->sharedMaterial()) << renderer->gameObject()->name();
        EXPECT_EQ(renderer->sharedMaterial()->name(), material) << renderer->gameObject()->name();
        EXPECT_EQ(renderer->sharedMaterial()->GetColor(PaintHelper::kColourA), saved) << renderer->gameObject()->name();
        EXPECT_FLOAT_EQ(renderer->sharedMaterial()->GetFloat(PaintMaterialOps::kModeProperty), -0.9f);
    };
    const Ref<Transform> body = object->transform()->Find("Body/BodyAnchor");
    const Ref<Transform> tank = object->transform()->Find("Body/TankAnchor");
    ASSERT_TRUE(body && body->childCount() == 1 && tank && tank->childCount() == 1);
    // The body part carries its renderer on the anchor's child itself, while for the tank the
    // search also goes down into that child's own children.
    expectPainted(body->GetChild(0)->gameObject()->GetComponent<MeshRenderer>(), paint->definition->materialAName);
    expectPainted(tank->GetChild(0)->gameObject()->GetComponentInChildren<MeshRenderer>(), paint->definition->materialBName);
    const Ref<Transform> lods = object->transform()->Find("LODs");
    ASSERT_TRUE(lods);
    int merged = 0;
    for (const Ref<MeshRenderer>& renderer : lods->gameObject()->GetComponentsInChildren<MeshRenderer>(true)) {
        // The merged body has renderers for other materials too, and these are skipped. Because of
        // the skip, the loop could finish without checking anything, so the matches are counted
        // and must come to two.
        if (!renderer->sharedMaterial() || renderer->sharedMaterial()->name() != paint->definition->materialAName) continue;
        expectPainted(renderer, paint->definition->materialAName);
        ++merged;
    }
    EXPECT_EQ(merged, 2) << "the cab's two levels of detail";
}

// The starter's deformer has its body mesh and mesh collider from the content: a side hit dents
// both, and the collider's mesh is a new one while the shared asset stays at rest.
TEST_F(TruckAssemblyTest, TheStarterDeformerDentsItsBodyMeshAndItsMeshCollider) {
    UseContentPack();
    definition = Resources::Load<TruckDefinition>("definitions/trucks/Starter");
    ASSERT_TRUE(definition);
    auto truck = Record();
    GameServices::GetPartShop().InitDefaultParts(*truck);
    Ref<GameObject> object = spawner.SpawnDrivingTruck(truck);
    ASSERT_TRUE(object);
    Ref<VehicleDamageDeformer> deformer = object->GetComponent<VehicleDamageDeformer>();
    ASSERT_TRUE(deformer);
    ASSERT_EQ(deformer->meshFilters.size(), 1u);
    const Ref<MeshFilter> filter = deformer->meshFilters[0];
    ASSERT_TRUE(filter && filter->sharedMesh());
    ASSERT_TRUE(deformer->meshCollider && deformer->meshCollider->sharedMesh());
    const Ref<Mesh> shape = deformer->meshCollider->sharedMesh();
    // A copy of the vertices, not a reference, so it still holds the undented shape after the hit.
    // The collider's mesh is kept by handle instead, because the test also has to see whether that
    // handle is replaced.
    const std::vector<Vector3> rest = filter->sharedMesh()->vertices();
    ASSERT_GT(rest.size(), 8u);
    ASSERT_EQ(deformer->restVertices.size(), 1u);
    EXPECT_EQ(deformer->restVertices[0].permaVerts, rest);

    // A 20 m/s hit on the cab's right side, low behind the door, where the cab and the mesh
    // collider's shell both have vertices.
    Collision hit;
    // Velocity and normal both point to the truck's left, the direction in which something
    // striking the right side pushes. The contact point is given in the mesh's own space and
    // converted to world space, so the hit lands on the same spot of the cab wherever the truck
    // stands.
    hit.relativeVelocity = -20.0f * object->transform()->right();
    ContactPoint contact;
    contact.point = filter->transform()->TransformPoint(Vector3(1.2f, 1.7f, 1.0f));
    contact.normal = -object->transform()->right();
    hit.contacts.push_back(contact);
    deformer->OnImpact(hit);
    EXPECT_FALSE(deformer->undamaged);
    // Returns the largest distance moved by a single vertex, not an average, since a dent shifts
    // only a few vertices and an average over the whole cab would hide it. Stopping at the shorter
    // list keeps the index in range if the sizes differ.
    const auto moved = [](const std::vector<Vector3>& now, const std::vector<Vector3>& before) {
        float most = 0.0f;
        for (std::size_t i = 0; i < before.size() && i < now.size(); ++i) most = std::max(most, (now[i] - before[i]).magnitude());
        return most;
    };
    EXPECT_GT(moved(filter->mesh()->vertices(), rest), 0.01f);
    // The collider must hold a different mesh object, not the old one with edited vertices. That
    // also makes the next comparison meaningful: if both handles led to one mesh, the distance
    // would be 0 however deep the dent.
    EXPECT_NE(deformer->meshCollider->sharedMesh(), shape);
    EXPECT_GT(moved(deformer->meshCollider->sharedMesh()->vertices(), shape->vertices()), 0.01f);
    // Loads the asset again and compares it with the copy taken before the hit. If the dent were
    // written into the shared mesh, every other truck using it would be dented as well.
    EXPECT_EQ(Resources::Load<Mesh>("meshes/vehicles/StarterCab")->vertices(), rest) << "the asset stays at rest";
}

}  // namespace
}  // namespace longhaul::test
