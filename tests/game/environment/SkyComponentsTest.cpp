/*
 * Checks the parts that tie the sky, lamp flares and fog to the sun, the brake, the camera and the
 * truck's place. The base fixture creates the event objects and the career state, and derived
 * fixtures add a truck lamp, a single light or a fog zone on top. Most tests set inputs, raise an
 * event or call a trigger method, run frames of a fixed length and compare the result with a value
 * worked out by hand. A small fog owner stands in for the weather to show how zone colours are
 * laid over a fog that is rewritten every frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/environment/DayNightManager.h"
#include "game/environment/FogZoneTrigger.h"
#include "game/environment/LampFlares.h"
#include "game/environment/SkyBackgroundColor.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/math/LayerMask.h"
#include "platform/assets/Material.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Shader.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/LensFlare.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Skybox.h"
#include "platform/time/PlayerLoop.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// Compares red, green and blue only; a difference in alpha goes unnoticed.
void ExpectColorNear(const Color& actual, const Color& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}

class SkyComponentsTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The event objects come first, so that components created later in a test find them when
        // they are enabled.
        GameObject::Create("GameEvents")->AddComponent<GameEvents>();
        GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
        GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
        CareerContext::Set(&career);
    }
    void TearDown() override {
        // The career is a member of the fixture, so the context must let go of the pointer before
        // the fixture is destroyed.
        CareerContext::Set(nullptr);
        PlatformTest::TearDown();
    }

    // The main camera at a position, looking along a direction.
    static Ref<Camera> MainCamera(const Vector3& at, const Vector3& forward) {
        Ref<GameObject> go = GameObject::Create("Main Camera");
        go->SetTag(std::string(Camera::kMainCameraTag));
        go->transform()->SetPosition(at);
        // Forward is a direction, not a point to look at, so callers have to work out the
        // direction themselves.
        go->transform()->SetRotation(Quaternion::LookRotation(forward));
        return go->AddComponent<Camera>();
    }

    CareerState career;
};

// ---- camera background ------------------------------------------------------------------------

TEST_F(SkyComponentsTest, TheDaylightFactorRampsBetweenItsTwoSunIntensities) {
    struct Case {
        float intensity, factor;
    };
    const Case cases[] = {{0.0f, 0.0f}, {0.3f / 1.4f, 0.0f}, {0.5f, 0.4f}, {1.3f / 1.4f, 1.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(SkyBackgroundColor::DaylightFactor(c.intensity), c.factor, 1e-5f) << c.intensity;
    }
    // Values close to both ends: 0.2 is still below the ramp, 0.22 gives 0.008 and 0.92 gives
    // 0.988.
    EXPECT_NEAR(SkyBackgroundColor::DaylightFactor(0.2f), 0.0f, 1e-6f);
    EXPECT_GT(SkyBackgroundColor::DaylightFactor(0.22f), 0.0f);
    EXPECT_LT(SkyBackgroundColor::DaylightFactor(0.92f), 1.0f);
}

TEST_F(SkyComponentsTest, TheBackgroundFollowsTheSunOnEnableAndOnEveryClockTick) {
    Ref<GameObject> sky = GameObject::Create("Sky");
    Ref<DayNightManager> dayNight = sky->AddComponent<DayNightManager>();
    Ref<GameObject> sun = GameObject::Create("Sun");
    dayNight->sunLight = sun->AddComponent<Light>();
    // The intensity is divided by this multiplier before the factor is taken, so 1.0 counts as
    // 0.5.
    dayNight->intensityMultiplier = 2.0f;
    dayNight->sunLight->intensity = 1.0f;  // normalised 0.5

    Ref<Camera> first = MainCamera({}, Vector3::forward);
    Ref<Camera> second = GameObject::Create("Second")->AddComponent<Camera>();
    Ref<GameObject> holder = GameObject::Create("Background");
    // The first colouring happens on enable, so the camera list has to be filled while the holder
    // is still inactive.
    holder->SetActive(false);
    Ref<SkyBackgroundColor> background = holder->AddComponent<SkyBackgroundColor>();
    // The empty third entry must be skipped without keeping the other two from their colour.
    background->cameras = {first, second, Ref<Camera>()};
    holder->SetActive(true);

    const Color night(10.0f / 255.0f, 20.0f / 255.0f, 40.0f / 255.0f, 1.0f);
    const Color day(133.0f / 255.0f, 188.0f / 255.0f, 229.0f / 255.0f, 1.0f);
    // With a factor of 0.4, red is 10 + 0.4 * (133 - 10) = 59.2 out of 255.
    ExpectColorNear(background->currentColor, Color::Lerp(night, day, 0.4f));
    ExpectColorNear(first->backgroundColor, Color::Lerp(night, day, 0.4f));
    ExpectColorNear(second->backgroundColor, Color::Lerp(night, day, 0.4f));

    dayNight->sunLight->intensity = 0.2f;  // normalised 0.1: night
    ExpectColorNear(first->backgroundColor, Color::Lerp(night, day, 0.4f));  // waits for the tick
    GameEvents::GetInstance()->RaiseOnGameClockTick();
    ExpectColorNear(first->backgroundColor, night);

    // Once inactive, the component no longer follows the tick: a normalised intensity of 1.0 would
    // mean full day, yet the camera keeps its night colour.
    holder->SetActive(false);
    dayNight->sunLight->intensity = 2.0f;
    GameEvents::GetInstance()->RaiseOnGameClockTick();
    ExpectColorNear(first->backgroundColor, night);
}

// The sky of the cameras follows with the background: the camera's own sky material where it
// has an enabled one, else the scene's; zenith in the background colour, horizon between the
// night and the day horizon colours.
TEST_F(SkyComponentsTest, TheCamerasSkyFollowsTheSunFromZenithToHorizon) {
    Ref<DayNightManager> dayNight = GameObject::Create("Sky")->AddComponent<DayNightManager>();
    dayNight->sunLight = GameObject::Create("Sun")->AddComponent<Light>();
    dayNight->sunLight->intensity = 0.5f;  // daylight factor 0.4

    Ref<Camera> withOwn = MainCamera({}, Vector3::forward);
    Ref<Material> own = Object::Create<Material>(Shader::Find("Longhaul/Skybox"));
    withOwn->gameObject()->AddComponent<Skybox>()->material = own;
    Ref<Camera> withScene = GameObject::Create("Second")->AddComponent<Camera>();
    Ref<Material> scene = Object::Create<Material>(Shader::Find("Longhaul/Skybox"));
    // The scene's sky is set before the component is enabled, so that leaving it alone at that
    // moment is a real choice.
    RenderSettings::skybox = scene;
    Ref<GameObject> holder = GameObject::Create("Background");
    holder->SetActive(false);
    Ref<SkyBackgroundColor> background = holder->AddComponent<SkyBackgroundColor>();
    background->cameras = {withOwn};
    holder->SetActive(true);

    const Color zenith = Color::Lerp(background->nightColor, background->dayColor, 0.4f);
    const Color horizon = Color::Lerp(background->nightHorizonColor, background->dayHorizonColor, 0.4f);
    ExpectColorNear(own->GetColor(Skybox::kTopColor), zenith);
    ExpectColorNear(own->GetColor(Skybox::kBottomColor), horizon);
    ExpectColorNear(background->currentHorizonColor, horizon);
    // The property appears on this material only when it is first written, so its absence proves
    // that nothing touched the scene's sky.
    EXPECT_FALSE(scene->HasProperty(Skybox::kTopColor)) << "a camera with a sky of its own leaves the scene's alone";

    // A camera whose own sky is off clears to the scene's, which then follows the tick.
    withOwn->GetComponent<Skybox>()->SetEnabled(false);
    // Now both cameras fall back to the scene's sky, one because its own is off and the other
    // because it has none.
    background->cameras = {withOwn, withScene};
    dayNight->sunLight->intensity = 0.1f;  // night
    GameEvents::GetInstance()->RaiseOnGameClockTick();
    ExpectColorNear(scene->GetColor(Skybox::kTopColor), background->nightColor);
    ExpectColorNear(scene->GetColor(Skybox::kBottomColor), background->nightHorizonColor);
    // The disabled sky keeps its last colour, as it is no longer written.
    ExpectColorNear(own->GetColor(Skybox::kTopColor), zenith);
}

// ---- truck lamp flare -------------------------------------------------------------------------

class TruckLampFlareTest : public SkyComponentsTest {
protected:
    void SetUp() override {
        SkyComponentsTest::SetUp();
        Ref<GameObject> truckObject = GameObject::Create("PlayerTruck");
        truck = truckObject->AddComponent<PlayerTruckController>();
        Ref<GameObject> lamp = GameObject::Create("BrakeLamp");
        lamp->transform()->SetParent(truckObject->transform(), false);
        // The flare goes on before the component that drives it, so it is there to be found on the
        // same object.
        flare = lamp->AddComponent<LensFlare>();
        lampFlare = lamp->AddComponent<TruckLampFlare>();
    }
    // Ten of these frames make the quarter second in which the flare goes from dark to full.
    static void Frames(int count) { PlayerLoop::RunFrames(count, 0.025); }
    // The HUD reports a press as a value change and a release as a selected option, so the two use
    // different events.
    static void Press() { UIEvents::GetInstance()->RaiseOnControlValueChanged(HudControlId::Brake, 1.0f); }
    static void Release() { UIEvents::GetInstance()->RaiseOnControlOptionSelected(HudControlId::Brake); }

    Ref<PlayerTruckController> truck;
    Ref<LensFlare> flare;
    Ref<TruckLampFlare> lampFlare;
};

TEST_F(TruckLampFlareTest, TheFlareRisesInAQuarterSecondWhileTheBrakeIsHeldAndFallsBackOnRelease) {
    // Set before the first frame, because that is when the lamp takes its truck from the career.
    career.playerTruck = truck;
    Frames(1);
    EXPECT_EQ(lampFlare->truck, truck);
    EXPECT_FLOAT_EQ(flare->brightness, 0.0f);

    Press();
    EXPECT_TRUE(truck->brakeHeld);
    // Brightness climbs by 2 per second up to 0.5, so each frame adds 0.05: five frames give 0.25
    // and ten give 0.5.
    Frames(5);  // 0.125 s
    EXPECT_NEAR(flare->brightness, 0.25f, 1e-4f);
    Frames(5);  // 0.25 s
    EXPECT_NEAR(flare->brightness, 0.5f, 1e-4f);
    Frames(10);
    // The tolerance equals one step of 0.05, the most by which the value may run past the limit.
    EXPECT_NEAR(flare->brightness, 0.5f, 0.05f);  // held at the maximum (the last step may overshoot)

    // A release of the throttle uses the same event with another id and must leave the brake held.
    UIEvents::GetInstance()->RaiseOnControlOptionSelected(HudControlId::Throttle);  // another control
    EXPECT_TRUE(truck->brakeHeld);
    Release();
    EXPECT_FALSE(truck->brakeHeld);
    // Ten frames cover the fall from 0.5 and the eleventh covers a step of overshoot at the top.
    Frames(11);
    EXPECT_NEAR(flare->brightness, 0.0f, 0.05f);
    // More frames after reaching the bottom must not carry the value further below zero.
    Frames(5);
    EXPECT_NEAR(flare->brightness, 0.0f, 0.05f);
}

// A truck exists in the scene, but the career does not name it, so the lamp has nothing to follow
// even while the brake is pressed.
TEST_F(TruckLampFlareTest, WithoutAPlayerTruckTheFlareStaysDark) {
    Frames(1);
    EXPECT_FALSE(lampFlare->truck);
    Press();
    Frames(20);
    EXPECT_FLOAT_EQ(flare->brightness, 0.0f);
}

TEST_F(TruckLampFlareTest, AnAssignedTruckIsKeptWhenAsked) {
    Ref<PlayerTruckController> other = GameObject::Create("Other")->AddComponent<PlayerTruckController>();
    career.playerTruck = other;
    lampFlare->truck = truck;
    // The career names another truck here, and the flag makes the lamp keep the one assigned by
    // hand.
    lampFlare->keepAssignedTruck = true;
    Frames(1);
    EXPECT_EQ(lampFlare->truck, truck);
}

// The content's truck: two brake lamps whose flares follow the HUD brake, and one ramp on the
// brake-lamp material both lamps share.
TEST_F(TruckLampFlareTest, TheStarterTrucksBrakeLampsFollowTheBrake) {
    // The assets path must be set before the load, which looks for the prefab under it.
    Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/trucks/StarterTruck");
    ASSERT_TRUE(prefab);
    Ref<GameObject> starter = Object::Instantiate(prefab);
    // Named before the first frame, so that both lamps pick up this copy of the truck.
    career.playerTruck = starter->GetComponent<PlayerTruckController>();
    ASSERT_TRUE(career.playerTruck);
    Ref<InputMaterialFader> ramp = starter->GetComponent<InputMaterialFader>();
    ASSERT_TRUE(ramp && ramp->material);
    // The ramp refers to the property by name, so a renamed property in the material would show up
    // here.
    EXPECT_TRUE(ramp->material->HasProperty(ramp->property));
    PlayerLoop::RunFrame(0.025);

    std::vector<Ref<LensFlare>> flares;
    for (const char* name : {"BrakeLampLeft", "BrakeLampRight"}) {
        SCOPED_TRACE(name);
        Ref<Transform> lamp = starter->transform()->Find(name);
        ASSERT_TRUE(lamp);
        ASSERT_TRUE(lamp->GetComponent<TruckLampFlare>());
        EXPECT_EQ(lamp->GetComponent<TruckLampFlare>()->truck, career.playerTruck);
        // Both lamps must share the very material the ramp changes, or one of them would stay
        // unlit.
        EXPECT_EQ(lamp->GetComponent<MeshRenderer>()->sharedMaterial(), ramp->material);
        flares.push_back(lamp->GetComponent<LensFlare>());
        ASSERT_TRUE(flares.back());
        EXPECT_FLOAT_EQ(flares.back()->brightness, 0.0f);
    }
    Press();
    Frames(10);
    for (const Ref<LensFlare>& f : flares) EXPECT_NEAR(f->brightness, 0.5f, 1e-4f);
    Release();
    // Twelve frames are 0.3 s, a little more than the 0.25 s the fall takes.
    Frames(12);
    for (const Ref<LensFlare>& f : flares) EXPECT_NEAR(f->brightness, 0.0f, 0.05f);
}

// ---- light flare fade -------------------------------------------------------------------------

class LightFlareFadeTest : public SkyComponentsTest {
protected:
    // A light at the origin facing +z, and its flare.
    void SetUp() override {
        SkyComponentsTest::SetUp();
        lamp = GameObject::Create("Lamp");
        flare = lamp->AddComponent<LensFlare>();
        fade = lamp->AddComponent<LightFlareFade>();
    }
    // The main camera on the light's axis (or off it by `offAxis` degrees about y), looking at
    // the light.
    Ref<Camera> Viewer(float distance, float offAxisDegrees = 0.0f) {
        Ref<Camera> camera = MainCamera(Vector3(0, 0, distance), Vector3::back);
        // Replaces the rotation from MainCamera. A yaw of 180 degrees looks along -z, back at the
        // lamp, and the offset turns the view away from it.
        camera->transform()->SetRotation(Quaternion::Euler(0, 180.0f + offAxisDegrees, 0));
        return camera;
    }
    Ref<GameObject> lamp;
    Ref<LensFlare> flare;
    Ref<LightFlareFade> fade;
};

// Up to 150 m the brightness is 2 over the root of the distance. At 199 m it is also scaled by
// 0.02, which matches a linear fade over the last 50 m: (200 - 199) / 50. From 200 m on the flare
// is off, as it is when the view is turned 61 degrees away, while 59 still shows it.
TEST_F(LightFlareFadeTest, BrightnessFallsWithDistanceAndSwitchesOffAtTheLimits) {
    struct Case {
        float distance, offAxis;
        bool enabled;
        float brightness;
    };
    const Case cases[] = {
        {150.0f, 0.0f, true, 2.0f / std::sqrt(150.0f)},  // 0.163
        {199.0f, 0.0f, true, 0.02f * 2.0f / std::sqrt(199.0f)},  // 0.0028355
        {200.0f, 0.0f, false, 0.0f},
        {250.0f, 0.0f, false, 0.0f},
        {100.0f, 59.0f, true, 2.0f / std::sqrt(100.0f)},
        {100.0f, 61.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.distance << " m, " << c.offAxis << " degrees");
        // The case before may have switched the flare off, so each one starts with it on and at a
        // brightness that none of them expects.
        flare->SetEnabled(true);
        flare->brightness = 1.0f;
        // Cleared so that the frame looks up the new main camera instead of keeping the one from
        // the last case.
        fade->cameraTransform = nullptr;
        Ref<Camera> camera = Viewer(c.distance, c.offAxis);
        PlayerLoop::RunFrame(1.0 / 30.0);
        EXPECT_EQ(flare->enabled(), c.enabled);
        if (c.enabled) {
            EXPECT_NEAR(flare->brightness, c.brightness, 1e-5f);
        }
        // Destroyed at once, so that the next case has a single main camera to find.
        Object::DestroyImmediate(camera->gameObject());
    }
    EXPECT_NEAR(2.0f / std::sqrt(150.0f), 0.163f, 5e-4f);
}

TEST_F(LightFlareFadeTest, TheFacingWindowScalesTheFlareAndMovesDownWhenTheLightFacesAway) {
    Viewer(150.0f);
    // Runs the start step without a whole frame, so that BrightnessFor can then be called directly
    // with chosen values.
    PlayerLoop::RunPendingStarts();
    const Vector3 camera(0, 0, 150.0f), view = Vector3::back;
    for (float yaw : {0.0f, 60.0f, 80.0f, 90.0f, 95.0f, 100.0f, 120.0f}) {
        SCOPED_TRACE(yaw);
        lamp->transform()->SetRotation(Quaternion::Euler(0, yaw, 0));
        const float facing = Vector3::Dot(lamp->transform()->forward(), Vector3::forward);
        // The facing value is the cosine of the yaw, and the window rises from 0 at -0.05 to 1 at
        // 0.25. At 80 degrees it is (0.174 + 0.05) / 0.3, about 0.75; at 90 degrees 0.05 / 0.3,
        // about 0.17; from 95 degrees on it is 0.
        const float window = facing < -0.05f ? 0.0f : (Mathf::Clamp(facing, -0.05f, 0.25f) + 0.05f) / 0.3f;
        EXPECT_NEAR(fade->BrightnessFor(camera, view), window * 2.0f / std::sqrt(150.0f), 1e-5f);
    }

    // Facing exactly the lower end of the window gives 0, and the flare is disabled.
    lamp->transform()->SetRotation(Quaternion::Euler(0, 100.0f, 0));
    // Taken from the lamp's own direction, so that the facing value meets the limit exactly,
    // without rounding.
    fade->facingMin = Vector3::Dot(lamp->transform()->forward(), Vector3::forward);
    fade->facingMax = fade->facingMin + 0.3f;
    EXPECT_FLOAT_EQ(fade->BrightnessFor(camera, view), 0.0f);
    PlayerLoop::RunFrame(1.0 / 30.0);
    EXPECT_FALSE(flare->enabled());

    Ref<LightFlareFade> away = GameObject::Create("Away")->AddComponent<LightFlareFade>();
    // Has to be set before the start step, which moves the window down by 0.7: from -0.05 and 0.25
    // to -0.75 and -0.45.
    away->facesAway = true;
    PlayerLoop::RunPendingStarts();
    EXPECT_FLOAT_EQ(away->facingMin, -0.75f);
    EXPECT_FLOAT_EQ(away->facingMax, -0.45f);
    away->transform()->SetRotation(Quaternion::Euler(0, 120.0f, 0));  // facing -0.5
    // A facing of -0.5 lies 0.25 above the lower end of a window 0.3 wide.
    EXPECT_NEAR(away->BrightnessFor(camera, view), (0.25f / 0.3f) * 2.0f / std::sqrt(150.0f), 1e-5f);
    away->transform()->SetRotation(Quaternion::Euler(0, 180.0f, 0));  // facing -1: below the window
    EXPECT_FLOAT_EQ(away->BrightnessFor(camera, view), 0.0f);
}

TEST_F(LightFlareFadeTest, WithoutAMainCameraOrAFlareNothingHappensUntilOneAppears) {
    flare->brightness = 0.7f;
    // Without a camera the flare must keep the brightness and state it had, not go dark.
    PlayerLoop::RunFrame(1.0 / 30.0);
    EXPECT_TRUE(flare->enabled());
    EXPECT_FLOAT_EQ(flare->brightness, 0.7f);
    Viewer(150.0f);
    // The search for a camera goes on after the first frame, so one created later is picked up.
    PlayerLoop::RunFrame(1.0 / 30.0);
    EXPECT_NEAR(flare->brightness, 2.0f / std::sqrt(150.0f), 1e-5f);

    Ref<LightFlareFade> bare = GameObject::Create("Bare")->AddComponent<LightFlareFade>();
    // Runs once without any flare on the object; the one added afterwards must still be found.
    PlayerLoop::RunFrame(1.0 / 30.0);
    Ref<LensFlare> late = bare->gameObject()->AddComponent<LensFlare>();
    PlayerLoop::RunFrame(1.0 / 30.0);
    EXPECT_EQ(bare->flare, late);
}

// ---- fog zones --------------------------------------------------------------------------------

// A fog zone, a truck collider on the trigger layer and one on another layer.
class FogZoneTest : public SkyComponentsTest {
protected:
    void SetUp() override {
        SkyComponentsTest::SetUp();
        // Set before any zone is entered, since this is the colour a zone saves and returns to.
        RenderSettings::fogColor = weatherFog;
        LayerMask::SetLayerName(kTruckLayer, std::string(FogZoneTrigger::kTriggerLayer));  // as the physics settings name it
        zone = GameObject::Create("Valley")->AddComponent<FogZoneTrigger>();
        zone->zoneFogColor = zoneFog;
        Ref<GameObject> body = GameObject::Create("Truck");
        body->SetLayer(kTruckLayer);
        truck = body->AddComponent<BoxCollider>();
        Ref<GameObject> car = GameObject::Create("Car");
        // A neighbouring layer, so that this collider is one the zone must ignore.
        car->SetLayer(kTruckLayer + 1);
        other = car->AddComponent<BoxCollider>();
    }
    // Steps of 0.05 s move the ten-second blend by 0.005 each.
    static void Seconds(double s) { PlayerLoop::RunSeconds(s, 0.05); }
    static constexpr int kTruckLayer = 10;

    const Color weatherFog{0.6f, 0.6f, 0.7f, 1.0f};
    const Color zoneFog{0.2f, 0.3f, 0.2f, 1.0f};
    Ref<FogZoneTrigger> zone;
    Ref<Collider> truck, other;
};

// The weather stand-in: writes its own fog colour every frame and hands it to the zones at the
// end of its fog step.
class TestFogOwner : public MonoBehaviour {
public:
    Color fog{0.6f, 0.6f, 0.7f, 1.0f};
    void OnEnable() override { FogZoneTrigger::SetFogOwner(this); }
    void OnDisable() override {
        // Clears the entry only if it is still this object, so that a later owner is not removed
        // by an earlier one going away.
        if (FogZoneTrigger::FogOwner() == this) FogZoneTrigger::SetFogOwner(nullptr);
    }
    void Update() override {
        // The plain colour is written first each frame, so the zone is laid over a fresh value and
        // the blend does not pile up on its own result.
        RenderSettings::fogColor = fog;
        RenderSettings::fogColor = FogZoneTrigger::ApplyToFog(RenderSettings::fogColor);
    }
};

TEST_F(FogZoneTest, WithoutAnOwnerTheZoneBlendsLinearlyFromTheColourSavedAtEntry) {
    // The trigger methods are called directly, so no physics step is needed to enter or leave.
    zone->OnTriggerEnter(truck);
    EXPECT_TRUE(zone->entering);
    ExpectColorNear(zone->savedFogColor, weatherFog);
    Seconds(5.0);
    // Five of the ten seconds give a blend of 0.5.
    EXPECT_NEAR(zone->blend, 0.5f, 1e-3f);
    ExpectColorNear(RenderSettings::fogColor, Color::Lerp(weatherFog, zoneFog, 0.5f), 1e-3f);
    Seconds(5.0);
    ExpectColorNear(RenderSettings::fogColor, zoneFog, 1e-3f);
    // The extra time shows that the blend stops at exactly 1 and the entering flag is dropped, not
    // just that the colour comes close.
    Seconds(20.0);
    EXPECT_FALSE(zone->entering);
    EXPECT_FLOAT_EQ(zone->blend, 1.0f);
    ExpectColorNear(RenderSettings::fogColor, zoneFog, 1e-5f);
}

// Progress runs back at the speed it came: 4 s in gives 0.4, 2 s out leaves 0.2, and 1 s back in
// makes 0.3.
TEST_F(FogZoneTest, AnExitDuringTheBlendReversesItFromWhereItStands) {
    zone->OnTriggerEnter(truck);
    Seconds(4.0);
    zone->OnTriggerExit(truck);
    EXPECT_TRUE(zone->leaving);
    Seconds(2.0);
    EXPECT_NEAR(zone->blend, 0.2f, 1e-3f);
    ExpectColorNear(RenderSettings::fogColor, Color::Lerp(weatherFog, zoneFog, 0.2f), 1e-3f);
    zone->OnTriggerEnter(truck);  // back in while it fades: the saved colour stays the weather's
    // If the zone saved the colour again here, it would store the mixed fog and later return to
    // that instead of the weather's.
    ExpectColorNear(zone->savedFogColor, weatherFog);
    Seconds(1.0);
    EXPECT_NEAR(zone->blend, 0.3f, 1e-3f);
    zone->OnTriggerExit(truck);
    // Three seconds bring 0.3 down to 0, and the extra 0.1 s absorbs rounding in the summed steps.
    Seconds(3.1);
    EXPECT_FLOAT_EQ(zone->blend, 0.0f);
    EXPECT_FALSE(zone->leaving);
    ExpectColorNear(RenderSettings::fogColor, weatherFog, 1e-5f);
}

TEST_F(FogZoneTest, OnlyTheTriggerLayerMovesTheZone) {
    zone->OnTriggerEnter(other);
    // An empty collider has no layer to check and must be ignored like one on the wrong layer.
    zone->OnTriggerEnter(Ref<Collider>());
    Seconds(3.0);
    EXPECT_FALSE(zone->entering);
    EXPECT_FLOAT_EQ(zone->blend, 0.0f);
    ExpectColorNear(RenderSettings::fogColor, weatherFog, 0.0f);

    // A second truck collider inside: the zone holds until the last one leaves.
    Ref<Collider> wheel = truck->gameObject()->AddComponent<SphereCollider>();
    zone->OnTriggerEnter(truck);
    zone->OnTriggerEnter(wheel);
    Seconds(2.0);
    // The zone counts truck colliders: two have entered, so the wheel's exit leaves one inside.
    // The car's exit must not lower the count, or the zone would start to fade too early.
    zone->OnTriggerExit(wheel);
    zone->OnTriggerExit(other);
    EXPECT_TRUE(zone->entering);
    zone->OnTriggerExit(truck);
    EXPECT_TRUE(zone->leaving);
}

TEST_F(FogZoneTest, ApplyToFogTakesTheZoneOfLargestProgress) {
    // With no zone in progress, the colour comes back unchanged.
    ExpectColorNear(FogZoneTrigger::ApplyToFog(weatherFog), weatherFog, 0.0f);
    Ref<FogZoneTrigger> second = GameObject::Create("Hollow")->AddComponent<FogZoneTrigger>();
    second->zoneFogColor = Color(0.0f, 0.0f, 1.0f, 1.0f);
    zone->blend = 0.25f;
    second->blend = 0.5f;
    // The zone at 0.5 wins outright; the one at 0.25 adds nothing to the mix.
    ExpectColorNear(FogZoneTrigger::ApplyToFog(weatherFog), Color::Lerp(weatherFog, second->zoneFogColor, 0.5f));
    // An inactive zone no longer takes part, although its blend still stands at 0.5.
    second->gameObject()->SetActive(false);
    ExpectColorNear(FogZoneTrigger::ApplyToFog(weatherFog), Color::Lerp(weatherFog, zoneFog, 0.25f));
}

// The weather writes the fog every frame; the zone colour must come and go through it.
TEST_F(FogZoneTest, WithAFogOwnerTheZoneColourHoldsInsideAndGoesBackToTheWeatherAfterLeaving) {
    Ref<TestFogOwner> weather = GameObject::Create("Weather")->AddComponent<TestFogOwner>();
    EXPECT_EQ(FogZoneTrigger::FogOwner(), weather.get());
    zone->OnTriggerEnter(truck);
    // The owner overwrites the fog each frame, so the zone's colour can appear only through
    // ApplyToFog.
    Seconds(10.0);
    ExpectColorNear(RenderSettings::fogColor, zoneFog, 1e-3f);
    Seconds(15.0);
    ExpectColorNear(RenderSettings::fogColor, zoneFog, 1e-3f);  // stays while inside
    zone->OnTriggerExit(truck);
    Seconds(10.1);
    ExpectColorNear(RenderSettings::fogColor, weatherFog, 1e-5f);

    // Leaving after 5 s brings the weather's fog back within 5 s, and the weather's own changes
    // come through meanwhile.
    zone->OnTriggerEnter(truck);
    Seconds(5.0);
    // The tolerance leaves room for a lag of one step between the owner's update and the zone's:
    // 0.005 of a colour difference of at most 0.5 here.
    ExpectColorNear(RenderSettings::fogColor, Color::Lerp(weatherFog, zoneFog, 0.5f), 5e-3f);
    zone->OnTriggerExit(truck);
    // Changed during the fade, so the result shows whether the zone blends with the weather's
    // present colour or with the one saved at entry.
    weather->fog = Color(0.8f, 0.8f, 0.8f, 1.0f);
    Seconds(2.5);
    // Half of the five-second way back is done, so a quarter of the zone's colour is left over the
    // new weather fog.
    ExpectColorNear(RenderSettings::fogColor, Color::Lerp(weather->fog, zoneFog, 0.25f), 5e-3f);
    Seconds(2.6);
    ExpectColorNear(RenderSettings::fogColor, weather->fog, 1e-5f);

    // Disabling the owner runs its OnDisable, which must leave no pointer to it behind.
    weather->SetEnabled(false);
    EXPECT_EQ(FogZoneTrigger::FogOwner(), nullptr);
}

}  // namespace
}  // namespace longhaul::test
