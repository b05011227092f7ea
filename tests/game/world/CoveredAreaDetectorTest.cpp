/*
 * Puts a box roof above the main camera and checks that the detector shelters its key material
 * with the weather manager and moves the rain effect to the covered layer, then undoes both when
 * the roof goes. The fixture wires camera, weather, detector and key, and each test alters that
 * scene. Apart from the disabling check, results are read after several 0.02 s frames, because the
 * detector reacts in the player loop rather than when the scene changes.
 */
#include <gtest/gtest.h>

#include "game/environment/CameraModeSwitcher.h"
#include "game/environment/WeatherManager.h"
#include "game/world/CoveredAreaDetector.h"
#include "platform/assets/Material.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/time/PlayerLoop.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// A layer index, not a mask: the detector's roofMask takes the bit, 1 << 8 = 256.
constexpr int kRoofLayer = 8;

// A weather manager, a main camera at the origin, the two effect variants and a detector whose
// shelter key is the road material; a roof is a box on layer 8 some metres above the camera.
class CoveredAreaDetectorTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        AddHubs();
        AddManagerWithProfile();
        weather = GameObject::Create("Weather")->AddComponent<WeatherManager>();
        Ref<GameObject> cameraObject = GameObject::Create("MainCamera");
        cameraObject->SetTag(std::string(Camera::kMainCameraTag));
        cameraObject->AddComponent<Camera>();
        road = Object::Create<Material>(Ref<Shader>());
        Ref<GameObject> object = GameObject::Create("Covered");
        // Inactive while the parts, mask and key are assigned, so the detector is first activated
        // with its fields complete.
        object->SetActive(false);
        detector = object->AddComponent<CoveredAreaDetector>();
        detector->exteriorPart = GameObject::Create("RainOutside")->transform();
        detector->interiorPart = GameObject::Create("RainInside")->transform();
        detector->roofMask = 1 << kRoofLayer;
        detector->shelterKey = road;
        object->SetActive(true);
        PlayerLoop::RunFrame(0.02);
    }

    // The height is that of the box's centre. The box is 1 thick, so its underside is half a metre
    // lower.
    void AddRoof(float height) {
        roof = GameObject::Create("Roof");
        roof->SetLayer(kRoofLayer);
        roof->transform()->SetPosition(Vector3(0.0f, height, 0.0f));
        roof->AddComponent<BoxCollider>()->SetSize({10, 1, 10});
    }

    Ref<WeatherManager> weather;
    Ref<Material> road;
    Ref<CoveredAreaDetector> detector;
    Ref<GameObject> roof;
};

TEST_F(CoveredAreaDetectorTest, ARoofWithinTenMetresShelterTheKeyAndHidesTheEffect) {
    struct Case {
        float roofHeight;
        bool covered;
    };
    // The undersides are at 5.5 and 11.5, one on each side of the ten metre reach.
    for (const Case& c : {Case{6.0f, true}, Case{12.0f, false}}) {
        AddRoof(c.roofHeight);
        PlayerLoop::RunFrames(5, 0.02);
        EXPECT_EQ(weather->shelters.Contains(road.get()), c.covered) << c.roofHeight;
        EXPECT_EQ(weather->pausedMaterials.size(), c.covered ? 1u : 0u) << "one set under both names";
        const int hidden = LayerMask::NameToLayer(detector->coveredLayerName);
        EXPECT_EQ(detector->exteriorPart->gameObject()->layer() == hidden, c.covered) << c.roofHeight;
        PlayerLoop::RunFrames(10, 0.02);
        EXPECT_EQ(weather->shelters.size(), c.covered ? 1u : 0u) << "repeated adds change nothing";
        // Removed at once, so the next frames find nothing overhead and the next case has only its
        // own roof.
        Object::DestroyImmediate(roof);
        PlayerLoop::RunFrames(5, 0.02);
        EXPECT_FALSE(weather->shelters.Contains(road.get())) << "leaving the roof removes the key";
        EXPECT_NE(detector->exteriorPart->gameObject()->layer(), hidden);
    }
}

TEST_F(CoveredAreaDetectorTest, DisablingTheDetectorGivesTheKeyBack) {
    AddRoof(4.0f);
    PlayerLoop::RunFrames(5, 0.02);
    ASSERT_TRUE(weather->shelters.Contains(road.get()));
    detector->SetEnabled(false);
    // No frame runs in between, so the key has to be given back by the disabling itself.
    EXPECT_FALSE(weather->shelters.Contains(road.get()));
}

TEST_F(CoveredAreaDetectorTest, TheCabinViewUsesTheInteriorVariant) {
    Ref<CameraModeSwitcher> switcher = GameObject::Create("Switcher")->AddComponent<CameraModeSwitcher>();
    switcher->mode = CoveredAreaDetector::kCabinMode;
    detector->cameraMode = switcher;
    PlayerLoop::RunFrames(5, 0.02);
    const int hidden = LayerMask::NameToLayer(detector->coveredLayerName);
    // There is no roof in this test: the exterior part is on the covered layer because of the
    // cabin view alone.
    EXPECT_EQ(detector->activePart.get(), detector->interiorPart.get());
    EXPECT_EQ(detector->exteriorPart->gameObject()->layer(), hidden);
    EXPECT_NE(detector->interiorPart->gameObject()->layer(), hidden);
}

}  // namespace
}  // namespace longhaul::test
