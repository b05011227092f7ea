// The game's own content pack: every scene of the build list loads cleanly, and the scenes hold
// what the start-up and the career session need.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "game/career/DeliveryJob.h"
#include "game/environment/AmbienceZone.h"
#include "game/environment/AudioManager.h"
#include "game/environment/DayNightManager.h"
#include "game/environment/ContentOverlaySwitcher.h"
#include "game/environment/GarageOrbitCamera.h"
#include "game/environment/GarageProbes.h"
#include "game/ui/OrbitCameraRig.h"
#include "game/ui/RateAppPopup.h"
#include "game/environment/CameraRig.h"
#include "platform/input/Input.h"
#include "platform/io/Screen.h"
#include "platform/time/PlayerLoop.h"
#include "platform/ui/Graphic.h"
#include "platform/render/Light.h"
#include "game/flow/GameManager.h"
#include "game/career/LocationRegistry.h"
#include "game/core/ToastCenter.h"
#include "game/flow/GameSceneLoader.h"
#include "game/flow/GameStarter.h"
#include "game/environment/WaterSurface.h"
#include "game/environment/WaterTiles.h"
#include "game/flow/IntroVideoPlayer.h"
#include "game/flow/StartWindow.h"
#include "game/ui/DialogBox.h"
#include "game/ui/GearShiftControls.h"
#include "game/ui/HudReadouts.h"
#include "game/ui/NeedleGauges.h"
#include "game/ui/PanelTransitions.h"
#include "game/ui/UIWindowManager.h"
#include "game/events/TruckEvents.h"
#include "game/vehicle/TrailerRig.h"
#include "game/vehicle/TruckSmallParts.h"
#include "game/vehicle/TyreWheel.h"
#include "platform/assets/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/render/Camera.h"
#include "platform/scene/SceneManager.h"
#include "platform/video/VideoPlayer.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// Each test starts on the pack that UseContentPack puts in use, loads the scenes it needs by name,
// and then reads the objects it finds there. ASSERT guards what later lines dereference or index;
// EXPECT is used where the test can go on and report more.
class ContentPackTest : public GameTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, and only then is the pack switched in, before a test
        // body loads its first scene.
        GameTest::SetUp();
        UseContentPack();
    }

    // Collects the ids of the toasts that the current ToastCenter holds. Without a ToastCenter the
    // set is empty, so a caller's count check fails instead of dereferencing null. Duplicate ids
    // collapse into one.
    static std::set<int> ToastIds() {
        std::set<int> ids;
        Ref<ToastCenter> toasts = ToastCenter::GetInstance();
        if (toasts) {
            // A null entry is recorded as -1, which keeps the loop from dereferencing it.
            for (const auto& entry : toasts->entries) ids.insert(entry ? entry->id : -1);
        }
        return ids;
    }
};

// The error count is not reset between scenes, so once one scene logs an error the scenes after it
// fail as well. The first name reported is the one to look at.
TEST_F(ContentPackTest, EverySceneLoadsWithoutAnError) {
    // The lower bound keeps the loop below from passing on an empty or shortened build list.
    ASSERT_GE(SceneManager::sceneCountInBuildSettings(), 7);
    for (const SceneEntry& entry : SceneManager::buildList()) {
        EXPECT_TRUE(SceneManager::LoadScene(entry.name, LoadSceneMode::Single)) << entry.name;
        EXPECT_EQ(CountLog(LogType::Error), 0) << entry.name;
    }
}

// One eye camera is moved from the lake to the harbour, with a frame run at each place so that the
// water can react to being seen. The checks read what those frames left behind: the cameras, the
// reflection texture and the light direction on the shared material.
TEST_F(ContentPackTest, TheWorldHasARefractiveLakeAndTiledHarbourWater) {
    // Both tiles are loaded additively, so the lake and the harbour are present at the same time.
    ASSERT_TRUE(SceneManager::LoadScene("Tile_4_-1", LoadSceneMode::Additive));
    ASSERT_TRUE(SceneManager::LoadScene("Tile_1_-4", LoadSceneMode::Additive));
    Ref<WaterSurface> lake = Object::FindObjectOfType<WaterSurface>();
    ASSERT_TRUE(lake);
    EXPECT_EQ(lake->DetectSupportedMode(), WaterRenderMode::Refractive);
    Ref<WaterPlanarReflection> harbour = Object::FindObjectOfType<WaterPlanarReflection>();
    ASSERT_TRUE(harbour);
    Ref<GameObject> eye = GameObject::Create("Eye");
    // The eye stands 8 above the lake and 90 back, pitched down by 10 degrees. Its centre ray
    // meets the water level about 8 / tan(10°) = 45 ahead, still some 45 short of the lake's
    // origin, so the surface is well within view.
    eye->transform()->SetPosition(lake->transform()->position() + Vector3(0, 8, -90));
    eye->transform()->SetEulerAngles({10, 0, 0});
    eye->AddComponent<Camera>();
    Frames(1);
    EXPECT_EQ(lake->reflectionCameras.size(), 1u);
    EXPECT_EQ(lake->refractionCameras.size(), 1u);
    // Here the eye is on the far side at z +150, so the yaw of 180 turns it back towards the
    // water. From a height of 10 the centre ray comes down after about 57, near z +93 from the
    // harbour's origin.
    eye->transform()->SetPosition(harbour->transform()->position() + Vector3(0, 10, 150));
    eye->transform()->SetEulerAngles({10, 180, 0});
    Frames(1);
    ASSERT_TRUE(harbour->reflectionCamera) << "a tile was seen and reflected";
    // The material has to sample the very texture the reflection camera draws into; a reflection
    // camera with a different target would leave the tiles showing something else.
    EXPECT_EQ(harbour->sharedMaterial->GetTexture(water_keys::kReflectionTexture), harbour->reflectionCamera->targetTexture);
    EXPECT_EQ(Object::FindObjectsOfType<WaterTile>().size(), 4u);
    // The harbour's specular direction follows the world's sun, which lives in another scene.
    Ref<WaterSpecularDirection> specular = harbour->GetComponent<WaterSpecularDirection>();
    ASSERT_TRUE(specular);
    // The light is created only after the harbour has already run two frames, so the component has
    // to pick up a sun that appears later than itself.
    Ref<GameObject> sun = GameObject::Create("Sun");
    sun->AddComponent<Light>()->type = LightType::Directional;
    sun->transform()->SetEulerAngles({50, 30, 0});
    Frames(1);
    EXPECT_EQ(specular->specularLight, sun->transform());
    const Vector4 direction = harbour->sharedMaterial->GetVector(water_keys::kLightDirection);
    const Vector3 forward = sun->transform()->forward();
    EXPECT_NEAR(direction.x, forward.x, 1e-5f);
    EXPECT_NEAR(direction.y, forward.y, 1e-5f);
    EXPECT_NEAR(direction.z, forward.z, 1e-5f);
    // The light is sent as a direction, with w = 0, and not as a position.
    EXPECT_EQ(direction.w, 0.0f);
    EXPECT_EQ(CountLog(LogType::Error, "Water"), 0);
    EXPECT_EQ(CountLog(LogType::Error, "Camera"), 0) << "the tiles load without a game manager, the water without errors";
}

// Follows the start-up chain scene by scene: build index 0, Start, Menu, then the game scene that
// the starter names. Each onward scene name is read from the component that holds it and looked up
// in the build list, so renaming a scene without updating that component fails here.
TEST_F(ContentPackTest, TheStartScenesHoldTheIntroTheManagerTheStarterAndTheToasts) {
    ASSERT_TRUE(SceneManager::LoadScene(0));
    Ref<IntroVideoPlayer> intro = Object::FindObjectOfType<IntroVideoPlayer>();
    ASSERT_TRUE(intro);
    Ref<VideoPlayer> video = intro->GetComponent<VideoPlayer>();
    ASSERT_TRUE(video);
    // A length above zero shows that the player has a clip it can measure, not just an empty
    // component.
    EXPECT_GT(video->length(), 0.0);
    EXPECT_GE(SceneManager::BuildIndexOf(intro->nextSceneName), 0);

    ASSERT_TRUE(SceneManager::LoadScene("Start"));
    Ref<GameManager> manager = GameManager::GetInstance();
    ASSERT_TRUE(manager);
    ASSERT_TRUE(manager->profileSlot) << "continuing needs the last-profile slot";
    EXPECT_FALSE(manager->profileSlot->key.empty());
    // The starting truck must be the same object as the first definition. The at(0) call throws on
    // an empty list, which fails the test instead of reading past the end.
    EXPECT_EQ(manager->config.startingTruck, manager->truckDefinitions.at(0));
    ASSERT_FALSE(manager->dealerTrucks.empty()) << "the dealer offers trucks";
    for (const auto& truck : manager->dealerTrucks) EXPECT_TRUE(truck);

    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    Ref<GameStarter> starter = Object::FindObjectOfType<GameStarter>();
    ASSERT_TRUE(starter);
    EXPECT_GE(SceneManager::BuildIndexOf(starter->gameSceneName), 0);
    // Toasts 1 and 8 are both needed in the menu; in the game scene further down only 8 is looked
    // for.
    EXPECT_TRUE(ToastIds().count(1) && ToastIds().count(8));

    ASSERT_TRUE(SceneManager::LoadScene(starter->gameSceneName));
    Ref<GameSceneLoader> loader = GameSceneLoader::GetInstance();
    ASSERT_TRUE(loader);
    for (const std::string& name : {loader->worldSceneName, loader->gameplaySceneName, loader->menuSceneName}) {
        EXPECT_GE(SceneManager::BuildIndexOf(name), 0) << name;
    }
    EXPECT_TRUE(ToastIds().count(8)) << "the offer-expired toast is shown during the game";
}

// Checks the registry that job offers draw on: cities, delivery points, the cargo of each point's
// kind, and the distances. The counts are lower bounds, so the world may grow without touching the
// test.
TEST_F(ContentPackTest, TheWorldHasCitiesWithPointsThatSupplyAndAcceptCargoAndARoadDistanceForEveryPair) {
    ASSERT_TRUE(SceneManager::LoadScene("World"));
    Ref<LocationRegistry> registry = LocationRegistry::GetInstance();
    ASSERT_TRUE(registry);
    EXPECT_GE(registry->locations.size(), 2u);
    size_t cityPoints = 0;
    for (const auto& city : registry->locations) {
        ASSERT_TRUE(city);
        // Counted city by city, separately from the registry's flat deliveryPoints list, so points
        // missing from either side show up.
        cityPoints += city->points.size();
    }
    EXPECT_GE(cityPoints, 3u);
    ASSERT_GE(registry->deliveryPoints.size(), 3u);
    for (const auto& point : registry->deliveryPoints) {
        ASSERT_TRUE(point);
        ASSERT_TRUE(point->kind) << point->name();
        EXPECT_FALSE(point->kind->suppliedCargo.empty()) << point->name();
        EXPECT_FALSE(point->kind->acceptedCargo.empty()) << point->name();
        EXPECT_GT(point->targetOfferCount, 0) << point->name();
        // Both loops run over the whole list, so each pair is asked for in both directions: three
        // points give six lookups. A distance that is found one way only still fails. A point's
        // distance to itself is skipped.
        for (const auto& other : registry->deliveryPoints) {
            if (other != point) {
                EXPECT_GT(registry->FindDistance(point, other), 0.0f) << point->name() << " " << other->name();
            }
        }
    }
    ASSERT_TRUE(registry->templateJob);
    EXPECT_TRUE(registry->templateJob->pickup && registry->templateJob->destination && registry->templateJob->cargo);
}

// The game scene's ambience groups play their own loops where the world's audio zones put them:
// the city loops at a city, the countryside loops between cities, by day and by night.
TEST_F(ContentPackTest, TheAmbienceGroupsPlayTheirLoopsInTheWorldsAudioZones) {
    ASSERT_TRUE(SceneManager::LoadScene("Game"));
    // The world is added on top of the game scene because the two halves of the test live apart:
    // the AudioManager with its groups comes from Game, the zones that give the weights from
    // World.
    ASSERT_TRUE(SceneManager::LoadScene("World", LoadSceneMode::Additive));
    EXPECT_EQ(CountLog(LogType::Error), 0);
    Ref<AudioManager> audio = AudioManager::GetInstance();
    ASSERT_TRUE(audio);
    // Exactly two groups are required because the code below takes index 0 as the countryside and
    // index 1 as the city. Swapping them in the content would fail the cases.
    ASSERT_EQ(audio->ambienceGroups.size(), 2u);
    for (const AmbienceGroup& group : audio->ambienceGroups) {
        ASSERT_EQ(group.daySources.size(), 1u);
        ASSERT_EQ(group.nightSources.size(), 1u);
        for (const Ref<AudioSource>& source : {group.daySources[0], group.nightSources[0]}) {
            ASSERT_TRUE(source && source->clip) << group.zoneIndex;
            EXPECT_TRUE(source->loop);
            EXPECT_GT(source->clip->length(), 1.0f) << source->clip->name();
        }
        // Day and night need different clips; with the same clip in both sources the change at
        // nightfall could not be heard.
        EXPECT_NE(group.daySources[0]->clip, group.nightSources[0]->clip);
    }
    // The sky switches the world's probes.
    Ref<DayNightManager> sky = DayNightManager::GetInstance();
    ASSERT_TRUE(sky);
    EXPECT_TRUE(sky->dayProbe && sky->nightProbe);

    const AmbienceGroup& countryside = audio->ambienceGroups[0];
    const AmbienceGroup& city = audio->ambienceGroups[1];
    struct Case {
        const char* where;
        Vector3 point;
        float daylight;
        // Points into ambienceGroups and is compared by address below, so the vector must not be
        // resized while the cases run.
        const AmbienceGroup* loudest;
        bool day;
    };
    // Millbrook's centre, and open country halfway from Northport to Kelso.
    const Vector3 town(4200, 30, -1200), country(4300, 20, -3100);
    // The cases share the same audio sources and run in this order, so each starts from the state
    // the last one left. "Town by night", for example, must stop the day loop that "town by day"
    // started.
    for (const Case& c : {Case{"town by day", town, 1.0f, &city, true}, Case{"town by night", town, 0.0f, &city, false},
                          Case{"country by day", country, 1.0f, &countryside, true},
                          Case{"country by night", country, 0.0f, &countryside, false}}) {
        const std::vector<float>* weights = AmbienceZone::GetAudioWeights(c.point);
        ASSERT_TRUE(weights) << c.where;
        ASSERT_EQ(weights->size(), 2u) << c.where;
        // The weights and the daylight are passed in directly, so the outcome depends on neither a
        // listener's position nor the clock, and no frame has to run.
        audio->ApplyAmbience(*weights, c.daylight);
        const AmbienceGroup& other = c.loudest == &city ? countryside : city;
        const Ref<AudioSource> playing = c.day ? c.loudest->daySources[0] : c.loudest->nightSources[0];
        const Ref<AudioSource> silent = c.day ? c.loudest->nightSources[0] : c.loudest->daySources[0];
        EXPECT_TRUE(playing->isPlaying()) << c.where;
        // At these points the loudest group must reach its own full volume, with nothing taken off
        // for the zone weight or the time of day.
        EXPECT_FLOAT_EQ(playing->volume, c.loudest->volume) << c.where;
        EXPECT_FALSE(silent->isPlaying()) << c.where;
        const Ref<AudioSource> otherPlaying = c.day ? other.daySources[0] : other.nightSources[0];
        // The other group's source for the same time of day only has to be quieter; it may still
        // be playing.
        EXPECT_LT(otherPlaying->volume, playing->volume) << c.where;
    }
}

// Goes beyond finding the dialog: a button is made from each of the two templates and the box is
// shown, so a broken template or container turns up here and not at the first real question.
TEST_F(ContentPackTest, TheGameSceneHoldsAHiddenDialogBoxThatCanMakeItsButtons) {
    ASSERT_TRUE(SceneManager::LoadScene("Game"));
    Ref<DialogBox> dialog = DialogBox::GetInstance();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->gameObject()->activeSelf()) << "the box stays active; its panel shows and hides";
    ASSERT_TRUE(dialog->panel);
    EXPECT_FALSE(dialog->panel->activeSelf());
    ASSERT_TRUE(dialog->secondaryButtonTemplate);
    ASSERT_TRUE(dialog->primaryButtonTemplate);
    ASSERT_TRUE(dialog->buttonContainer);
    EXPECT_TRUE(dialog->AddButton(dialog->secondaryButtonTemplate, "Keep", nullptr, ""));
    EXPECT_TRUE(dialog->AddButton(dialog->primaryButtonTemplate, "Lower", nullptr, ""));
    dialog->Show();
    EXPECT_TRUE(dialog->shown);
    EXPECT_TRUE(dialog->panel->activeSelf());
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

// The person's way into a career: the menu's start window, clicked and typed into through the
// input state as the window delivers it.
TEST_F(ContentPackTest, TheMenusStartWindowStartsANewCareerFromATypedNameAndAClick) {
    // Start is loaded before Menu because it brings the GameManager, from which the new profile is
    // read at the end.
    ASSERT_TRUE(SceneManager::LoadScene("Start"));
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    Frames(1);
    Ref<StartWindow> window = Object::FindObjectOfType<StartWindow>();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->nameField && window->newCareerButton && window->continueButton);
    ASSERT_TRUE(window->nameField->textComponent);
    EXPECT_FALSE(window->continueButton->interactable) << "no career to continue yet";
    // Holds one input action for the coming frame. The hook below runs it at the start of that
    // frame, ahead of the rest of the loop, so the interface sees the input in the frame it
    // belongs to.
    std::function<void()> next;
    PlayerLoop::AddHook(LoopPhase::FrameStart, [&] {
        // The exchange empties the slot before the action runs, so an action is played once and
        // not repeated in later frames.
        if (next) std::exchange(next, nullptr)();
    });
    // The middle of a part's rectangle on the screen, as the frame's draw list has it.
    auto centre = [](const Component& part) {
        // Reads the draw list of the last frame, so a frame must have run since the scene was
        // loaded. The first record of the part's object decides. A part that is not drawn adds a
        // failure and yields zero, and the test carries on.
        for (const UIDrawRecord& record : UIDrawList::records()) {
            if (record.graphic && record.graphic->gameObject() == part.gameObject())
                return Vector3(record.rect.center().x, record.rect.center().y, 0);
        }
        ADD_FAILURE() << part.gameObject()->name() << " is not drawn";
        return Vector3::zero;
    };
    // A click takes two frames, the press in one and the release in the next, as a button has to
    // see both edges. The position is looked up before the press, while the draw list still
    // matches the screen.
    auto click = [&](const Component& part) {
        const Vector3 at = centre(part);
        next = [at] {
            Input::SetMousePosition(at);
            Input::SetMouseButton(0, true);
        };
        Frames(1);
        next = [] { Input::SetMouseButton(0, false); };
        Frames(1);
    };
    click(*window->nameField);
    // The text goes to whichever field has the focus, so the click on nameField has to come first.
    next = [] { Input::AddInputString("Tester"); };
    Frames(2);
    EXPECT_EQ(window->nameField->text(), "Tester");
    click(*window->newCareerButton);
    Frames(2);
    Ref<GameManager> manager = GameManager::GetInstance();
    ASSERT_TRUE(manager && manager->profile);
    EXPECT_EQ(manager->profile->GetName(), "Tester");
    // Being in the game scene shows that the click led on into the career, not only that a profile
    // was made.
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Game");
}

TEST_F(ContentPackTest, TheMenuAndGameScenesHoldACanvasAnEventSystemAFadeAndTheirWindows) {
    for (const char* scene : {"Menu", "Game"}) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(SceneManager::LoadScene(scene));
        Frames(1);
        EXPECT_TRUE(Object::FindObjectOfType<Canvas>());
        EXPECT_TRUE(EventSystem::current());
        Ref<PanelTransitions> fade = PanelTransitions::GetInstance();
        ASSERT_TRUE(fade);
        ASSERT_TRUE(fade->overlay);
        EXPECT_FALSE(fade->overlay->enabled()) << "uncovered at the start";
        Ref<UIWindowManager> windows = UIWindowManager::GetInstance();
        ASSERT_TRUE(windows);
        EXPECT_TRUE(windows->raiseEvents) << "set in the scene; the default is off";
    }
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    Frames(1);
    Ref<UIWindowManager> windows = UIWindowManager::GetInstance();
    // The cast fails when the window exists but is of another kind, so this checks the type as
    // well as the name.
    ASSERT_TRUE(RefCast<UIToggleWindow>(windows->FindWindow("Settings")));
    Ref<UIAnimatedWindow> garage = RefCast<UIAnimatedWindow>(windows->FindWindow("Garage"));
    ASSERT_TRUE(garage);
    EXPECT_EQ(garage->transitionTime, 1.0f);
    ASSERT_TRUE(garage->animator);
    EXPECT_EQ(garage->animator->states.size(), 3u);
    windows->Show(garage);
    // Half a second is less than the window's transition time of 1 s: the animator has to be in
    // its Open state while the transition is still running.
    Seconds(0.5);
    EXPECT_EQ(garage->animator->currentState(), "Open");
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

// The gameplay scene is loaded by itself, without a truck, so this checks the references set in
// the scene and the state the instruments take on their own.
TEST_F(ContentPackTest, TheGameplaySceneHoldsTheHudInstrumentsBound) {
    ASSERT_TRUE(SceneManager::LoadScene("Gameplay"));
    Ref<GearShiftPanel> panel = Object::FindObjectOfType<GearShiftPanel>();
    ASSERT_TRUE(panel);
    for (const auto& button : {panel->upButton, panel->upButtonAlt, panel->downButton, panel->downButtonAlt}) EXPECT_TRUE(button);
    EXPECT_TRUE(panel->gearLabel && panel->gearLabelShadow && panel->reverseBeeper && panel->selectorAnimator);
    EXPECT_EQ(panel->gearLabel->text, GearShiftPanel::kAutomaticNeutralLabel) << "no truck record: the automatic layout";
    EXPECT_EQ(Object::FindObjectsOfType<ShiftButton>().size(), 2u);
    Ref<SpeedReadout> speed = Object::FindObjectOfType<SpeedReadout>();
    ASSERT_TRUE(speed);
    EXPECT_TRUE(speed->valueText && speed->unitText);
    Ref<DamageReadout> damage = Object::FindObjectOfType<DamageReadout>();
    ASSERT_TRUE(damage);
    EXPECT_TRUE(damage->truckText && damage->cargoPanel && damage->cargoText);
    Ref<DashboardSwitcher> dashboard = Object::FindObjectOfType<DashboardSwitcher>();
    ASSERT_TRUE(dashboard);
    EXPECT_TRUE(dashboard->panelA && dashboard->panelB && dashboard->gaugeA && dashboard->gaugeB);
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

// The camera parts find each other through references set in the scene. Each one is compared with
// the single orbit component on the main camera, since a probe tied to another orbit would not be
// caught by a null check.
TEST_F(ContentPackTest, TheMenuCameraOrbitsWithItsProbesBesideTheShowroomRigAndTheGarageStage) {
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    Frames(2);
    const Ref<Camera> main = Camera::main();
    ASSERT_TRUE(main);
    const Ref<GarageOrbitCamera> orbit = main->GetComponent<GarageOrbitCamera>();
    ASSERT_TRUE(orbit);
    const Ref<GarageObstructionProbe> obstruction = main->GetComponent<GarageObstructionProbe>();
    ASSERT_TRUE(obstruction);
    EXPECT_EQ(obstruction->orbitCamera, orbit);
    // This probe may sit on a child of the camera, so the search goes down the hierarchy, whereas
    // the obstruction probe must be on the camera object itself.
    const Ref<CameraPlacementProbe> placement = main->GetComponentInChildren<CameraPlacementProbe>();
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->orbitCamera, orbit);
    ASSERT_TRUE(placement->distanceFollower);
    EXPECT_EQ(placement->distanceFollower->orbitCamera, orbit);
    const Ref<OrbitCameraRig> rig = Object::FindObjectOfType<OrbitCameraRig>();
    ASSERT_TRUE(rig);
    EXPECT_TRUE(rig->pivot);
    EXPECT_FLOAT_EQ(rig->distance, 7.0f);
    EXPECT_TRUE(Object::FindObjectOfType<ContentOverlaySwitcher>());
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

// Walks the popup from three stars through Submit to Later, then drives the showroom's touch
// control. The handlers are called directly, so no pointer has to be routed through the event
// system.
TEST_F(ContentPackTest, TheMenuHoldsTheRatePopupWithFiveStarsAndTheShowroomTakesDragsAndPinches) {
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    Frames(1);
    Ref<RateAppPopup> popup = RateAppPopup::GetInstance();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->ratingPanel && popup->feedbackPanel && popup->remindPanel);
    EXPECT_FALSE(popup->IsShowingPanel());
    EXPECT_EQ(popup->ratingPanel->stars.size(), 5u);
    // The argument asks for inactive objects too; the panels are hidden at this point, and their
    // star buttons would otherwise be missed.
    std::vector<Ref<RatingStarButton>> stars = popup->GetComponentsInChildren<RatingStarButton>(true);
    ASSERT_EQ(stars.size(), 5u);
    popup->ShowRating();
    // Showing the popup stops game time. The matching check after Later matters as much: a scale
    // left at 0 would freeze the game behind a closed popup.
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Ref<Button> third = popup->transform()->Find("Rating/Star_3")->GetComponent<Button>();
    ASSERT_TRUE(third);
    third->OnPointerClick(PointerEventData{});
    EXPECT_EQ(popup->ratingPanel->selectedStars, 3);
    // With three stars chosen, indices 0 to 2 are lit and 3 and 4 are dark.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(popup->ratingPanel->stars[i]->activeSelf(), i < 3) << i;
    popup->transform()->Find("Rating/Submit")->GetComponent<Button>()->OnPointerClick(PointerEventData{});
    EXPECT_TRUE(popup->remindPanel->gameObject()->activeSelf()) << "three stars lead to the store panel";
    popup->transform()->Find("Remind/Later")->GetComponent<Button>()->OnPointerClick(PointerEventData{});
    EXPECT_FALSE(popup->IsShowingPanel());
    EXPECT_EQ(Time::timeScale(), 1.0f);

    // One finger's drag turns the showroom rig; a pinch zooms it.
    Ref<TouchCameraControl> touch = Object::FindObjectOfType<TouchCameraControl>();
    ASSERT_TRUE(touch);
    Ref<OrbitCameraRig> rig = Object::FindObjectOfType<OrbitCameraRig>();
    ASSERT_TRUE(rig);
    EXPECT_EQ(touch->cameraControl, rig);
    // The velocity is noted first because only a change is checked, not its direction or size.
    const float yaw = rig->yawVelocity;
    touch->OnPointerDown(PointerEventData{});
    PointerEventData drag;
    drag.delta = {40.0f, 0.0f};
    touch->OnDrag(drag);
    EXPECT_NE(rig->yawVelocity, yaw);
    touch->OnPointerUp(PointerEventData{});
    // Two fingers moving apart by 20 px each way.
    Screen::SetDpi(326.0f);
    // Two presses with no release between them stand for two fingers on the screen, which is what
    // switches the control to pinching.
    touch->OnPointerDown(PointerEventData{});
    touch->OnPointerDown(PointerEventData{});
    ASSERT_TRUE(touch->pinchActive);
    Touch a, b;
    b.fingerId = 1;
    // The fingers are now 140 px apart, at x 80 and 220. Taking off their deltas puts them at 100
    // and 200 before, 100 px apart, so the gap has grown by 40 px.
    a.position = {80.0f, 300.0f};
    a.deltaPosition = {-20.0f, 0.0f};
    b.position = {220.0f, 300.0f};
    b.deltaPosition = {20.0f, 0.0f};
    a.phase = b.phase = TouchPhase::Moved;
    Input::SetTouches({a, b});
    const float target = rig->targetDistance;
    touch->Update();
    EXPECT_NE(rig->targetDistance, target);
    // Clears the touches, so that the pinch does not stay in the shared input state.
    Input::SetTouches({});
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

// The world's two cabin-view zones are triggers on the layers of the player truck's layer watcher,
// which sits on the truck's root beside its body: standing in each starts that zone's watch, and
// leaving it ends the watch about a second later. No other world content is on those layers.
TEST_F(ContentPackTest, TheCabinViewZonesStartAndEndTheTrucksLayerWatch) {
    AddHubs();
    ASSERT_TRUE(Physics::ApplyContentSettings());
    ASSERT_TRUE(SceneManager::LoadScene("Tile_4_-2", LoadSceneMode::Additive));
    Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/trucks/StarterTruck");
    ASSERT_TRUE(prefab);
    ASSERT_TRUE(prefab->GetComponent<LayerWatcher>());
    ASSERT_TRUE(prefab->GetComponent<Rigidbody>()) << "the root hears the triggers its colliders touch";

    // A stand-in truck root: a floating body with a truck-sized box and the prefab's watcher.
    Ref<GameObject> truck = GameObject::Create("Truck");
    // Far below the world the truck touches no zone. With gravity off it stays where it is put,
    // both here and inside a zone.
    truck->transform()->SetPosition({0, -500, 0});
    truck->AddComponent<BoxCollider>()->SetSize({2.5f, 3.0f, 7.0f});
    truck->AddComponent<Rigidbody>()->SetUseGravity(false);
    truck->AddComponent<LayerWatcher>();
    Frames(2);
    int startedA = 0, endedA = 0, startedB = 0, endedB = 0;
    TruckEvents::AddOnLayerWatchAStarted([&] { ++startedA; });
    TruckEvents::AddOnLayerWatchAEnded([&] { ++endedA; });
    TruckEvents::AddOnLayerWatchBStarted([&] { ++startedB; });
    TruckEvents::AddOnLayerWatchBEnded([&] { ++endedB; });

    struct Case {
        const char* zone;
        std::string_view layer;
        const int* started;
        const int* ended;
    };
    const Case cases[] = {{"Millbrook Sawmill Yard Cabin Zone", LayerWatcher::kLayerA, &startedA, &endedA},
                          {"Millbrook Cross Slow Cabin Zone", LayerWatcher::kLayerB, &startedB, &endedB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        Ref<GameObject> zone = GameObject::Find(c.zone);
        ASSERT_TRUE(zone);
        EXPECT_EQ(zone->layer(), LayerMask::NameToLayer(c.layer));
        Ref<BoxCollider> box = zone->GetComponent<BoxCollider>();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isTrigger());

        // The box is 3 high and centred on the truck, so lifting it by 1.5 puts its underside
        // level with the zone's origin.
        truck->transform()->SetPosition(zone->transform()->position() + Vector3(0, 1.5f, 0));
        Frames(5);
        EXPECT_EQ(*c.started, 1);
        EXPECT_EQ(*c.ended, 0);
        truck->transform()->SetPosition({0, -500, 0});
        Frames(15);
        EXPECT_EQ(*c.ended, 0) << "the watch holds for a second";
        // Counts on from the 15 frames above, so the watch has to run out between the 15th and the
        // 45th frame after the truck has left. A change to the hold time or the frame step has to
        // keep that moment inside this window.
        Frames(30);
        EXPECT_EQ(*c.ended, 1);
    }
    // The checks in the loop look only at the current zone's counters. The sum also catches the
    // second zone starting the first one's watch, which would make it 3.
    EXPECT_EQ(startedA + startedB, 2) << "each zone started only its own watch";

    int onWatchLayers = 0;
    for (const Ref<Transform>& object : Object::FindObjectsOfType<Transform>()) {
        const int layer = object->gameObject()->layer();
        if (layer == LayerMask::NameToLayer(LayerWatcher::kLayerA) || layer == LayerMask::NameToLayer(LayerWatcher::kLayerB)) {
            ++onWatchLayers;
        }
    }
    EXPECT_EQ(onWatchLayers, 2);
}

// Every trailer the jobs spawn carries its rig: the kingpin as the hitch point, the landing legs,
// and the rear reference on the centre line at the rearmost axle, which the player's road agent
// takes as the trailer's end.
TEST_F(ContentPackTest, EveryTrailerPrefabHasItsRigWithTheRearReferenceAtTheRearAxle) {
    // The names are written out, so a new trailer prefab is covered only once it is added here.
    for (const char* name : {"BoxTrailer", "FlatbedTrailer", "LowLoaderTrailer", "TankTrailer"}) {
        SCOPED_TRACE(name);
        Ref<GameObject> prefab = Resources::Load<GameObject>(std::string("prefabs/trailers/") + name);
        ASSERT_TRUE(prefab);
        Ref<TrailerRig> rig = prefab->GetComponent<TrailerRig>();
        ASSERT_TRUE(rig);
        ASSERT_TRUE(rig->hitchPoint);
        EXPECT_EQ(rig->hitchPoint->name(), "Kingpin");
        EXPECT_FALSE(rig->supports.empty());
        ASSERT_TRUE(rig->rearReference);
        // Starts at the trailer's origin and only moves back: wheels at z -3 and -4.2 give -4.2,
        // while wheels ahead of the origin leave it at 0. The positions are local and compared
        // directly, so the parents of the wheels and of the rear reference must not add a z offset
        // of their own.
        float rearmost = 0.0f;
        for (const Ref<TyreWheel>& wheel : prefab->GetComponentsInChildren<TyreWheel>(true))
            rearmost = std::min(rearmost, wheel->transform()->localPosition().z);
        const Vector3 rear = rig->rearReference->localPosition();
        EXPECT_FLOAT_EQ(rear.x, 0.0f);
        EXPECT_FLOAT_EQ(rear.z, rearmost);
        EXPECT_LT(rear.z, rig->hitchPoint->transform()->localPosition().z);
    }
}

}  // namespace
}  // namespace longhaul::test
