/*
 * Checks three event hubs whose handlers are added and removed through static functions, while a
 * raise needs a live hub object. The tests show that handlers belong to the event and not to a hub
 * object: they can be added before a hub exists, and are called whichever hub object raises. A
 * table first pairs second names with their main names by address and by handler count. The later
 * tests drive raises, a missing hub object, and what happens to duplicate hub objects over scene
 * loads, which differs between the truck and UI hubs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/events/UIEvents.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class HubsTest : public engine::test::PlatformTest {
protected:
    // A scene whose set-up places one object of each hub.
    static void UseBootScene() {
        // Boot places a truck hub and a UI hub but no GameEvents, so tests that need that one
        // create it themselves. Menu places no hub, so any hub found after loading it has survived
        // from an earlier scene.
        SceneManager::SetBuildList({
            {"Boot", {}, [] {
                 GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
                 GameObject::Create(std::string(UIEvents::kObjectName))->AddComponent<UIEvents>();
             }},
            {"Menu", {}, [] { GameObject::Create("menu"); }},
        });
    }

    // The size is cast to int so that it compares with plain int literals without a
    // signed/unsigned mismatch.
    template <class T>
    static int Alive() {
        return static_cast<int>(Object::FindObjectsOfType<T>().size());
    }
};

// Every second name reaches the one slot of its event: what is added through one name is seen,
// raised and removed through the other.
struct AliasCase {
    // Printed when a check fails, since all rows share the same loop and the line number alone
    // would not tell them apart.
    const char* name;
    // Compares the addresses of the two events, computed once while the table is built.
    bool sameSlot;
    std::function<HandlerToken()> addThroughAlias;
    std::function<int()> countThroughCanonical;
    // Takes the token that the add through the second name returned, so a removal works only if
    // both names share their tokens too.
    std::function<void(HandlerToken)> removeThroughCanonical;
};

// A macro is needed because the member names are built by pasting tokens. For TruckEvents,
// OnGearChanged, OnSpeedShown it yields the name "TruckEvents::OnGearChanged", calls
// AddOnGearChanged and RemoveOnSpeedShown, and counts on OnSpeedShown. The generic empty lambda
// accepts any arguments, so one macro serves events of every signature.
#define LONGHAUL_ALIAS_CASE(Hub, Alias, Canonical)                                                  \
    AliasCase {                                                                                     \
        #Hub "::" #Alias, &Hub::Alias == &Hub::Canonical,                                           \
            [] { return Hub::Add##Alias([](auto&&...) {}); }, [] { return Hub::Canonical.Count(); }, \
            [](HandlerToken token) { Hub::Remove##Canonical(token); }                               \
    }

TEST_F(HubsTest, EverySecondNameIsTheSameEvent) {
    // Several rows can share one main event: OnGearChanged, OnSpeedReported and OnSpeedReadout all
    // lead to OnSpeedShown.
    const AliasCase cases[] = {
        LONGHAUL_ALIAS_CASE(TruckEvents, OnTruckReset, OnTruckCollision),
        LONGHAUL_ALIAS_CASE(TruckEvents, OnTruckImpact, OnTruckCollision),
        LONGHAUL_ALIAS_CASE(TruckEvents, OnTruckRestored, OnCruiseControlChanged),
        LONGHAUL_ALIAS_CASE(TruckEvents, OnGearChanged, OnSpeedShown),
        LONGHAUL_ALIAS_CASE(TruckEvents, OnSpeedReported, OnSpeedShown),
        LONGHAUL_ALIAS_CASE(TruckEvents, OnSpeedReadout, OnSpeedShown),
        LONGHAUL_ALIAS_CASE(TruckEvents, OnGearboxStateChanged, OnGearEngaged),
        LONGHAUL_ALIAS_CASE(TruckEvents, OnWheelSpeedThreshold, OnSteeringReturned),
        LONGHAUL_ALIAS_CASE(TruckEvents, OnSteeringCentred, OnSteeringReturned),
        LONGHAUL_ALIAS_CASE(TruckEvents, OnGiveWayRequested, OnPlayerVehicleChanged),
        LONGHAUL_ALIAS_CASE(GameEvents, OnDebugTripleTap, OnDebugQuadTap),
        LONGHAUL_ALIAS_CASE(GameEvents, OnRouteComputed, OnJobSelected),
        LONGHAUL_ALIAS_CASE(GameEvents, OnTankLabelChanged, OnSkillUpgraded),
        LONGHAUL_ALIAS_CASE(GameEvents, OnWorldTilesRequested, OnOriginShiftCompleted),
        LONGHAUL_ALIAS_CASE(GameEvents, OnWorldOriginShifted, OnOriginShiftCompleted),
        LONGHAUL_ALIAS_CASE(GameEvents, OnTruckTrackingEvent34, OnTruckRespawnStarted),
        LONGHAUL_ALIAS_CASE(GameEvents, OnTruckTrackingEvent36, OnTruckRespawnFinished),
        LONGHAUL_ALIAS_CASE(GameEvents, OnGameFlowStarted, OnExitingToMenu),
        LONGHAUL_ALIAS_CASE(GameEvents, OnTrailerHitchChanged, OnOutOfFuel),
        LONGHAUL_ALIAS_CASE(GameEvents, OnFuelRanOut, OnOutOfFuel),
        LONGHAUL_ALIAS_CASE(GameEvents, OnRouteTargetChanged, OnRouteLengthChanged),
        LONGHAUL_ALIAS_CASE(GameEvents, OnActiveTruckChanged, OnJobCancelRequested),
        LONGHAUL_ALIAS_CASE(UIEvents, OnControlOptionSelected, OnControlReleased),
        LONGHAUL_ALIAS_CASE(UIEvents, OnUnraised04, OnDriveDirectionSelected),
        LONGHAUL_ALIAS_CASE(UIEvents, OnGaugeAlert, OnGearDisplayRefresh),
        LONGHAUL_ALIAS_CASE(UIEvents, OnControlObjectSelected, OnSteerDirectionSet),
        LONGHAUL_ALIAS_CASE(UIEvents, OnModeButtonPressed, OnTurnSignalButton),
        LONGHAUL_ALIAS_CASE(UIEvents, OnLayerWatchRefreshed, OnTurnSignalCancelled),
        LONGHAUL_ALIAS_CASE(UIEvents, OnWidgetReachedMinimum, OnMeterAWarning),
        LONGHAUL_ALIAS_CASE(UIEvents, OnStatusMessage, OnGearLabelText),
        LONGHAUL_ALIAS_CASE(UIEvents, OnIndicatorValue, OnSpeedHoldSet),
        LONGHAUL_ALIAS_CASE(UIEvents, OnIndicatorReset, OnSpeedHoldCleared),
        LONGHAUL_ALIAS_CASE(UIEvents, OnCouplingRequested, OnCruiseToggleRequested),
        LONGHAUL_ALIAS_CASE(UIEvents, OnCruiseControlToggled, OnCruiseToggleRequested),
        LONGHAUL_ALIAS_CASE(UIEvents, OnHudCommand, OnGearCommand),
        LONGHAUL_ALIAS_CASE(UIEvents, OnUnraised27, OnEngineStartRequested),
        LONGHAUL_ALIAS_CASE(UIEvents, OnSteeringModeA, OnEngineStartPressed),
        LONGHAUL_ALIAS_CASE(UIEvents, OnSteeringModeB, OnEngineStartReleased),
        LONGHAUL_ALIAS_CASE(UIEvents, OnSteeringModeC, OnEngineStopPressed),
        LONGHAUL_ALIAS_CASE(UIEvents, OnWheelButtonPressed, OnCabinAnimatorButton),
        LONGHAUL_ALIAS_CASE(UIEvents, OnCouplingButton, OnHornButton),
        LONGHAUL_ALIAS_CASE(UIEvents, OnButtonAction34, OnHeadlightButtonPressed),
        LONGHAUL_ALIAS_CASE(UIEvents, OnHintClosed, OnClutchButtonPressed),
        LONGHAUL_ALIAS_CASE(UIEvents, OnWindowButtonPressed, OnTowButtonPressed),
        LONGHAUL_ALIAS_CASE(UIEvents, OnSteeringInput, OnFuelGaugeChanged),
        LONGHAUL_ALIAS_CASE(UIEvents, OnMapMarkerShown, OnMapMarkerSelected),
        LONGHAUL_ALIAS_CASE(UIEvents, OnMapMarkerChanged, OnMapMarkerSelectionCleared),
    };
    for (const AliasCase& c : cases) {
        EXPECT_TRUE(c.sameSlot) << c.name;
        // The count of 1 holds only if the slot was empty before, so each row must remove its
        // handler again before a later row uses the same event.
        HandlerToken token = c.addThroughAlias();
        EXPECT_EQ(c.countThroughCanonical(), 1) << c.name;
        c.removeThroughCanonical(token);
        EXPECT_EQ(c.countThroughCanonical(), 0) << c.name;
    }
}

TEST_F(HubsTest, ARaiseThroughEitherNameCallsTheSameHandlers) {
    UseBootScene();
    ASSERT_TRUE(SceneManager::LoadScene("Boot"));
    std::vector<int> speeds;
    TruckEvents::AddOnSpeedReported([&](int speed) { speeds.push_back(speed); });
    // This handler stores the negated value, so the expected list shows both that each handler ran
    // and in which order: a raise of 40 gives 40, then -40.
    TruckEvents::AddOnSpeedShown([&](int speed) { speeds.push_back(-speed); });

    TruckEvents::GetInstance()->RaiseOnSpeedShown(40);
    // A third name of the same event, under which no handler was added here, still reaches both
    // handlers.
    TruckEvents::GetInstance()->RaiseOnGearChanged(50);
    EXPECT_EQ(speeds, (std::vector<int>{40, -40, 50, -50}));

    std::vector<GearCommand> commands;
    UIEvents::AddOnGearCommand([&](GearCommand c) { commands.push_back(c); });
    UIEvents::GetInstance()->RaiseOnHudCommand(GearCommand::RelocationNotice);
    EXPECT_EQ(commands, (std::vector<GearCommand>{GearCommand::RelocationNotice}));
}

TEST_F(HubsTest, ARaiseWithoutAHubObjectFailsAndCallsNothing) {
    // One counter serves all three hubs, so a call of any handler shows up in the final check.
    int calls = 0;
    TruckEvents::AddOnJobStarted([&] { ++calls; });
    UIEvents::AddOnCameraButtonPressed([&] { ++calls; });
    GameEvents::AddOnJobCompleted([&] { ++calls; });
    // A hub object that was found once and then destroyed counts as missing too.
    auto hub = GameObject::Create(std::string(TruckEvents::kObjectName))->AddComponent<TruckEvents>();
    // Fetching the hub before destroying it matters: without this line the test would only cover a
    // hub that was never found.
    ASSERT_TRUE(TruckEvents::GetInstance());
    Object::DestroyImmediate(hub->gameObject());

    EXPECT_THROW(TruckEvents::GetInstance()->RaiseOnJobStarted(), NullReferenceException);
    // No UI or game hub was ever created in this test, so these two cover the never-found case,
    // beside the destroyed truck hub above.
    EXPECT_THROW(UIEvents::GetInstance()->RaiseOnCameraButtonPressed(), NullReferenceException);
    EXPECT_THROW(GameEvents::GetInstance()->RaiseOnJobCompleted(), NullReferenceException);
    EXPECT_EQ(calls, 0);
}

TEST_F(HubsTest, HandlersAddedBeforeAnyHubExistsAreCalledOnceAHubIsFound) {
    std::vector<ParkingKind> kinds;
    GameEvents::AddOnJobStateChanged([&](ParkingKind kind) { kinds.push_back(kind); });
    // Besides checking the precondition, this makes a lookup fail first, so the test also shows
    // that a failed lookup does not keep a later one from finding the hub.
    ASSERT_FALSE(GameEvents::GetInstance());

    GameObject::Create("game events")->AddComponent<GameEvents>();
    GameEvents::GetInstance()->RaiseOnJobStateChanged(ParkingKind::SpotKind2);
    EXPECT_EQ(kinds, (std::vector<ParkingKind>{ParkingKind::SpotKind2}));
}

TEST_F(HubsTest, TheGameSceneReadyRaiseLogsItsLineAlsoWithoutListeners) {
    auto hub = GameObject::Create("game events")->AddComponent<GameEvents>();
    // Raised before any handler is added, so it accounts for one of the two log lines but for none
    // of the calls.
    hub->RaiseOnGameSceneReady();
    int calls = 0;
    GameEvents::AddOnGameSceneReady([&] { ++calls; });
    hub->RaiseOnGameSceneReady();
    EXPECT_EQ(CountLog(LogType::Log, GameEvents::kGameSceneReadyLogLine), 2);
    EXPECT_EQ(calls, 1);
}

// Inside a template, a missing member makes the requires expression false instead of stopping the
// build.
template <class Hub>
constexpr bool kCanRaiseUnraised15 = requires(Hub& hub) { hub.RaiseOnUnraised15(); };
// The counterpart that must come out true, which shows that this way of probing does detect a
// raise operation that exists.
template <class Hub>
constexpr bool kCanRaiseUnraised18 = requires(Hub& hub) { hub.RaiseOnUnraised18(); };

TEST_F(HubsTest, TheUnraisedUiEventHasNoRaiseOperation) {
    // Checked at compile time: giving the hub this raise operation breaks the build of the test,
    // not its run.
    static_assert(!kCanRaiseUnraised15<UIEvents>);
    static_assert(kCanRaiseUnraised18<UIEvents>);
    HandlerToken token = UIEvents::AddOnUnraised15([] {});
    EXPECT_EQ(UIEvents::OnUnraised15.Count(), 1);
    UIEvents::RemoveOnUnraised15(token);
    EXPECT_EQ(UIEvents::OnUnraised15.Count(), 0);
}

TEST_F(HubsTest, EveryTruckHubObjectSurvivesLoadsAndReachesTheSameEvents) {
    UseBootScene();
    ASSERT_TRUE(SceneManager::LoadScene("Boot"));
    // The fetch comes before the second load on purpose: for the UI hub a fetch makes later copies
    // remove themselves, while the truck hub keeps its second copy even so.
    ASSERT_TRUE(TruckEvents::GetInstance());
    ASSERT_TRUE(SceneManager::LoadScene("Boot"));
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    // Runs a frame before counting, so that a copy which removes itself late is not counted as
    // alive.
    Frames(1);

    auto hubs = Object::FindObjectsOfType<TruckEvents>();
    ASSERT_EQ(hubs.size(), 2u) << "no test for a second truck hub";
    int calls = 0;
    TruckEvents::AddOnTrailerAttached([&] { ++calls; });
    // One handler and two hub objects, each raising once, give two calls.
    for (const auto& hub : hubs) hub->RaiseOnTrailerAttached();
    EXPECT_EQ(calls, 2);
}

TEST_F(HubsTest, ASecondUiHubSurvivesUntilAHubWasFetchedThenDestroysItself) {
    UseBootScene();
    ASSERT_TRUE(SceneManager::LoadScene("Boot"));
    ASSERT_TRUE(SceneManager::LoadScene("Boot"));
    Frames(1);
    // Counting finds the objects by type and does not go through GetInstance, so it does not count
    // as a fetch.
    EXPECT_EQ(Alive<UIEvents>(), 2) << "nothing fetched yet: both stay";

    Ref<UIEvents> fetched = UIEvents::GetInstance();
    ASSERT_TRUE(fetched);
    // Two hubs are alive and one has been fetched, so this load brings a third; the count of 2
    // below means only the newcomer went, and the unfetched second copy stayed.
    ASSERT_TRUE(SceneManager::LoadScene("Boot"));
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    Frames(1);
    EXPECT_EQ(Alive<UIEvents>(), 2) << "the third copy removed itself";
    EXPECT_TRUE(fetched);
    // The hub fetched earlier remains the instance; the later copy neither replaced nor destroyed
    // it.
    EXPECT_EQ(UIEvents::GetInstance(), fetched);
}

}  // namespace
}  // namespace longhaul
