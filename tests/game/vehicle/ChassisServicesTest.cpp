// What the chassis serves its wheels and tools: the driver-input source, the ground surface
// table, the tyre sets, and the axle values that prefabs author.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <functional>

#include "TruckBodyFixture.h"
#include "game/vehicle/TruckAudio.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/assets/Resources.h"
#include "platform/physics/PhysicMaterial.h"
#include "platform/scene/SceneFile.h"

namespace longhaul::test {
namespace {

using ChassisServices = TruckBodyTest;

int CountComponents(const Ref<GameObject>& go, const std::function<bool(const Ref<Component>&)>& is) {
    int n = 0;
    for (const auto& c : go->GetAllComponents()) n += is(c) ? 1 : 0;
    return n;
}

template <class T>
int Count(const Ref<GameObject>& go) {
    return CountComponents(go, [](const Ref<Component>& c) { return bool(RefCast<T>(c)); });
}

TEST_F(ChassisServices, InputSourceSelection) {
    Ground();
    TruckBody t = Truck(4000.0f, false);
    const Ref<VehicleChassis>& chassis = t.chassis;
    auto audio = t.object->AddComponent<TruckAudio>();
    chassis->truckAudio = audio;

    // The authored default: the keyboard, added when missing.
    ASSERT_TRUE(chassis->keyboardInput);
    EXPECT_EQ(chassis->activeInput, Ref<VehicleInput>(chassis->keyboardInput));

    // The mouse, twice: one source, its smoothing off each time, the keyboard stepping aside.
    for (int i = 0; i < 2; ++i) {
        chassis->SetInputSource("Mouse");
        EXPECT_EQ(Count<MouseVehicleInput>(t.object), 1) << i;
        ASSERT_TRUE(chassis->mouseInput);
        EXPECT_FALSE(chassis->mouseInput->smoothingEnabled) << i;
        EXPECT_TRUE(chassis->mouseInput->enabled());
        EXPECT_FALSE(chassis->keyboardInput->enabled());
        EXPECT_EQ(chassis->activeInput, Ref<VehicleInput>(chassis->mouseInput));
        EXPECT_EQ(audio->input, Ref<VehicleInput>(chassis->mouseInput));
        EXPECT_EQ(chassis->inputSource, InputSourceKind::Mouse);
        chassis->mouseInput->smoothingEnabled = true;
    }

    // None: every throttle to 0 and every source off, but the active input stays referenced.
    chassis->keyboardInput->throttle = 0.7f;
    chassis->mouseInput->throttle = 0.5f;
    chassis->SetInputSource("None");
    EXPECT_EQ(chassis->inputSource, InputSourceKind::None);
    EXPECT_EQ(chassis->keyboardInput->throttle, 0.0f);
    EXPECT_EQ(chassis->mouseInput->throttle, 0.0f);
    EXPECT_FALSE(chassis->keyboardInput->enabled());
    EXPECT_FALSE(chassis->mouseInput->enabled());
    EXPECT_EQ(chassis->activeInput, Ref<VehicleInput>(chassis->mouseInput));
    EXPECT_EQ(audio->input, Ref<VehicleInput>(chassis->mouseInput));

    // A name of no source, or one spelt otherwise, changes nothing and says nothing.
    chassis->SetInputSource("Keyboard");
    const int logged = CountLog(LogType::Log) + CountLog(LogType::Warning) + CountLog(LogType::Error);
    for (const char* name : {"Joystick", "mouse", "", "None "}) {
        chassis->SetInputSource(name);
        EXPECT_EQ(chassis->inputSource, InputSourceKind::Keyboard) << name;
        EXPECT_EQ(chassis->activeInput, Ref<VehicleInput>(chassis->keyboardInput)) << name;
        EXPECT_TRUE(chassis->keyboardInput->enabled()) << name;
        EXPECT_FALSE(chassis->mouseInput->enabled()) << name;
        EXPECT_EQ(Count<MouseVehicleInput>(t.object) + Count<KeyboardVehicleInput>(t.object), 2) << name;
    }
    EXPECT_EQ(CountLog(LogType::Log) + CountLog(LogType::Warning) + CountLog(LogType::Error), logged);
}

// The ground under the wheels changes its material step by step; each row is what the wheel has
// taken after one step on it.
TEST_F(ChassisServices, SurfaceLookUpRules) {
    auto ground = Ground();
    auto collider = ground->GetComponent<BoxCollider>();
    TruckBody t = Truck(4000.0f, false);
    auto base = Object::Create<PhysicMaterial>("Base");
    auto wet = Object::Create<PhysicMaterial>("Wet");
    auto sticky = Object::Create<PhysicMaterial>("Sticky");
    auto unknown = Object::Create<PhysicMaterial>("Unknown");
    t.chassis->surfaces.assign(3, SurfaceSettings{});
    t.chassis->surfaces[0].physicMaterial = base;
    t.chassis->surfaces[0].grip = 0.9f;
    t.chassis->surfaces[0].surfaceId = 4;
    t.chassis->surfaces[1].physicMaterial = wet;
    t.chassis->surfaces[1].grip = 0.6f;
    t.chassis->surfaces[1].rollingResistance = 0.03f;
    t.chassis->surfaces[1].surfaceId = 1;
    t.chassis->surfaces[2].physicMaterial = sticky;
    t.chassis->surfaces[2].grip = 0.4f;
    t.chassis->surfaces[2].keepSurface = true;
    t.chassis->surfaces[2].surfaceId = 2;

    struct Row {
        Ref<PhysicMaterial> material;
        int index;
        float grip;
        int id;
        bool locked;
        float rolling;
    };
    const Row rows[] = {
        {wet, 1, 0.6f, 1, false, 0.03f},
        {nullptr, 1, 0.6f, 1, false, 0.03f},    // no material: the last surface stays
        {unknown, 0, 0.9f, 4, false, 0.018f},  // not in the table: record 0
        {wet, 1, 0.6f, 1, false, 0.03f},
        {sticky, 2, 0.4f, 2, true, 0.018f},  // kept for good
        {wet, 2, 0.4f, 2, true, 0.018f},
        {unknown, 2, 0.4f, 2, true, 0.018f},
    };
    int row = 0;
    for (const Row& r : rows) {
        collider->SetSharedMaterial(r.material);
        Steps(1);
        for (const auto& w : t.wheels) {
            ASSERT_TRUE(w->grounded);
            EXPECT_EQ(w->surfaceIndex, r.index) << "row " << row;
            EXPECT_EQ(w->surfaceGrip, r.grip) << "row " << row;
            EXPECT_EQ(w->surfaceType, r.id) << "row " << row;
            EXPECT_EQ(w->surfaceLocked, r.locked) << "row " << row;
            EXPECT_EQ(w->rollingResistance, r.rolling) << "row " << row;
        }
        ++row;
    }
}

// A tyre name of no set clears the flag and keeps the coefficients, but the peak tables are
// rebuilt from them all the same; a known name copies its set.
TEST_F(ChassisServices, UnknownTyreNameKeepsTheCoefficientsAndRebuildsThePeaks) {
    Ground();
    TruckBody t = Truck(4000.0f, false);
    Steps(1);
    ASSERT_TRUE(t.chassis->tyreSetupValid);
    TyreWheel& wheel = *t.wheels[0];
    const std::vector<float> lateral = wheel.lateralCoefficients;
    const std::vector<float> longitudinal = wheel.longitudinalCoefficients;
    const std::vector<float> aligning = wheel.aligningCoefficients;
    wheel.BuildPeakSlipTables(20);  // at the wheel's present grip, which the peaks depend on
    const std::vector<float> peakRatios = wheel.peakSlipRatioTable;
    const std::vector<float> peakAngles = wheel.peakSlipAngleTable;
    ASSERT_EQ(peakRatios.size(), 20u);
    wheel.peakSlipRatioTable.assign(3, -1.0f);
    wheel.peakSlipAngleTable.clear();

    t.chassis->ApplyTyreType(wheel, "NoSuchTyre");
    EXPECT_FALSE(t.chassis->tyreSetupValid);
    EXPECT_EQ(wheel.lateralCoefficients, lateral);
    EXPECT_EQ(wheel.longitudinalCoefficients, longitudinal);
    EXPECT_EQ(wheel.aligningCoefficients, aligning);
    EXPECT_EQ(wheel.peakSlipRatioTable, peakRatios);
    EXPECT_EQ(wheel.peakSlipAngleTable, peakAngles);

    t.chassis->ApplyTyreType(wheel, "Light");
    EXPECT_TRUE(t.chassis->tyreSetupValid);
    const auto sets = TyreCoefficientSets::Shared();
    EXPECT_EQ(wheel.lateralCoefficients, *sets->Lateral(int(TyreType::Light)));
    EXPECT_EQ(wheel.longitudinalCoefficients, *sets->Longitudinal(int(TyreType::Light)));
    EXPECT_NE(wheel.peakSlipRatioTable, peakRatios);
}

// `driven` is authored per axle: a prefab file carries it, and copies of the prefab keep it.
TEST_F(ChassisServices, DrivenRoundTripsThroughAPrefabFile) {
    const auto file = dataDir() / "Axles.prefab.json";
    std::ofstream(file) << R"({ "object": { "name": "Axles", "components": [ { "type": "VehicleAxleSetup",
        "fields": { "frontAxle": { "driven": false, "steerAngle": 30 },
                    "rearAxle": { "driven": true },
                    "extraAxles": [ { "driven": true }, { "brakeTorque": 900 } ] } } ] } })";
    std::string error;
    Ref<GameObject> prefab = SceneFile::LoadPrefab(file, error);
    ASSERT_TRUE(prefab) << error;
    Ref<GameObject> copy = Object::Instantiate(prefab);
    for (const Ref<GameObject>& go : {prefab, copy}) {
        auto setup = go->GetComponent<VehicleAxleSetup>();
        ASSERT_TRUE(setup);
        ASSERT_TRUE(setup->frontAxle && setup->rearAxle);
        EXPECT_FALSE(setup->frontAxle->driven);
        EXPECT_EQ(setup->frontAxle->steerAngle, 30.0f);
        EXPECT_TRUE(setup->rearAxle->driven);
        ASSERT_EQ(setup->extraAxles.size(), 2u);
        EXPECT_TRUE(setup->extraAxles[0]->driven);
        EXPECT_FALSE(setup->extraAxles[1]->driven) << "the default";
        EXPECT_EQ(setup->extraAxles[1]->brakeTorque, 900.0f);
    }
    EXPECT_NE(copy->GetComponent<VehicleAxleSetup>()->rearAxle, prefab->GetComponent<VehicleAxleSetup>()->rearAxle)
        << "a copy has axles of its own";
}

// The pack's chassis carries the four ground surfaces, asphalt first (what any other material
// takes), each keyed by a physic material of the pack, with the truck audio's surface kinds.
TEST_F(ChassisServices, ThePacksGroundSurfaces) {
    auto prefab = Resources::Load<GameObject>("prefabs/vehicle/TruckChassis");
    ASSERT_TRUE(prefab);
    auto chassis = prefab->GetComponent<VehicleChassis>();
    ASSERT_TRUE(chassis);
    struct Row {
        const char* material;
        int id;
    };
    const Row rows[] = {{"Asphalt", 0}, {"Concrete", 0}, {"Gravel", 1}, {"Grass", 2}};
    ASSERT_EQ(chassis->surfaces.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const SurfaceSettings& s = chassis->surfaces[i];
        auto material = Resources::Load<PhysicMaterial>(std::string("definitions/surfaces/") + rows[i].material);
        ASSERT_TRUE(material) << rows[i].material;
        EXPECT_EQ(s.physicMaterial, material) << rows[i].material;
        EXPECT_EQ(s.surfaceId, rows[i].id) << rows[i].material;
        EXPECT_FALSE(s.keepSurface) << rows[i].material;
        EXPECT_GT(s.grip, 0.0f) << rows[i].material;
    }
    EXPECT_EQ(chassis->surfaces[0].grip, 1.0f) << "asphalt is the grip-1 surface";
    for (size_t i = 1; i < std::size(rows); ++i) EXPECT_LE(chassis->surfaces[i].grip, chassis->surfaces[i - 1].grip);
}

}  // namespace
}  // namespace longhaul::test
