// Entering the world: the game scene announced once, after the world and the gameplay scene;
// loads that cannot finish go back to the menu instead of waiting for ever.
#include <gtest/gtest.h>

#include "game/career/DeliveryJob.h"
#include "game/career/TruckRecord.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/world/NavigationManager.h"
#include "game/world/StreamingTile.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// Fixture that runs the real loader on top of the startup fixture. The career holds exactly one
// truck, saved away from the origin, so index 0 is the one valid selection and the world's origin
// shift can be told apart from no shift at all.
class GameSceneLoaderTest : public StartupTest {
protected:
    void SetUp() override {
        // The base runs first because the lines below use its definition and its manager.
        StartupTest::SetUp();
        withLoader = true;
        auto career = std::make_shared<PlayerProfile>();
        auto truck = std::make_shared<TruckRecord>(definition);
        truck->SetPosition(kSavedPosition);
        career->trucks.push_back(truck);
        career->GetStats()->selectedTruckIndex = 0;
        manager->profile = career;
    }

    // Loads the game scene and runs frames until the loader is gone or the frames run out.
    void EnterGame(int frames = 120) {
        // A failed ASSERT returns from this helper but not from the calling test, so after a
        // refused load no frames are run and the test's own checks still execute.
        ASSERT_TRUE(SceneManager::LoadScene("Game"));
        Frames(frames);
    }

    // Stored in world coordinates. The tests compare it with the world's origin offset, so it must
    // not be zero: a loader that never moved the origin would otherwise pass.
    static constexpr Vector3 kSavedPosition{2000.0f, 10.0f, -800.0f};
};

TEST_F(GameSceneLoaderTest, TheGameSceneIsAnnouncedOnceAfterTheWorldAroundTheTruckAndTheGameplayScene) {
    // Loads spread over several frames leave room for a wrong order. With instant loads, an
    // announcement made too early could go unnoticed.
    SceneManager::SetAsyncLoadFrames(4);
    configureWorld = [](WorldManager& world) {
        auto tile = std::make_shared<StreamingTile>();
        tile->sceneName = "TileA";
        // The anchor is 100 units from the truck at (2100, 10, -800), which counts as in range, so
        // the world has to wait for this tile before it is ready.
        tile->SetAnchorPoints({kSavedPosition + Vector3(100.0f, 0.0f, 0.0f)});
        world.streamingTiles = Array<std::shared_ptr<StreamingTile>>{tile};
    };
    EnterGame();

    // The flags ending in AtReady hold what was true at the moment of the announcement. Checking
    // the scenes here instead would only show that they had loaded by the end of the run.
    EXPECT_EQ(readyCount, 1);
    EXPECT_TRUE(gameplayLoadedAtReady);
    EXPECT_TRUE(worldReadyAtReady);
    EXPECT_TRUE(tileLoadedAtReady) << "the tile in range had come in before the world was ready";
    EXPECT_TRUE(failures.empty());
    Ref<GameSceneLoader> loader = GameSceneLoader::GetInstance();
    ASSERT_TRUE(loader);
    EXPECT_TRUE(loader->gameSceneAnnounced);
    Ref<WorldManager> world = WorldManager::GetInstance();
    ASSERT_TRUE(world);
    EXPECT_EQ(world->originOffset, kSavedPosition) << "the origin moved to the truck's saved position";

    // A second run of frames after the announcement catches a loader that announces again on a
    // later frame.
    Frames(120);
    EXPECT_EQ(readyCount, 1);
}

TEST_F(GameSceneLoaderTest, TheWorldBecomesReadyWithNoTileInRangeAndWithoutATrafficManager) {
    EnterGame();
    EXPECT_EQ(readyCount, 1);
    EXPECT_TRUE(gameplayLoadedAtReady);
    EXPECT_TRUE(failures.empty());
}

TEST_F(GameSceneLoaderTest, ALoadThatCannotFinishReturnsToTheMenuWithoutAnnouncingTheGameScene) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    // The index cases surround the single truck: -1 lies before the list, 1 is the first index
    // past its end and 7 is far outside. Each arrange function breaks one thing in an otherwise
    // valid start.
    const std::vector<Case> cases = {
        {"an unknown world scene", [&] { configureLoader = [](GameSceneLoader& l) { l.worldSceneName = "Nowhere"; }; }},
        {"an unknown gameplay scene", [&] { configureLoader = [](GameSceneLoader& l) { l.gameplaySceneName = "Nowhere"; }; }},
        {"a selected truck index of -1", [&] { currentProfile()->GetStats()->selectedTruckIndex = -1; }},
        {"a selected truck index at the end of the list", [&] { currentProfile()->GetStats()->selectedTruckIndex = 1; }},
        {"a selected truck index far past the list", [&] { currentProfile()->GetStats()->selectedTruckIndex = 7; }},
        {"no current profile", [&] { manager->profile = nullptr; }},
        {"a world that never becomes ready", [&] {
             // The timeout is shortened so that it runs out within the 150 frames given below; the
             // disabled world never reports ready by itself.
             configureLoader = [](GameSceneLoader& l) { l.loadTimeout = 2.0f; };
             configureWorld = [](WorldManager& w) { w.SetEnabled(false); };
         }},
    };
    // This keeps the career alive and reachable, since one case clears the manager's profile and
    // the next pass has to put it back.
    const auto career = currentProfile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything a case may have changed is reset before the next one is arranged, otherwise a
        // broken scene name or index would leak into later cases and hide which fault was handled.
        manager->profile = career;
        career->GetStats()->selectedTruckIndex = 0;
        configureLoader = nullptr;
        configureWorld = nullptr;
        failures.clear();
        readyCount = 0;
        // The log count runs on across the cases, so each pass compares with its own starting
        // count and expects exactly one line more.
        const int errors = CountLog(LogType::Error, GameSceneLoader::kLoadFailedLogLine);
        c.arrange();

        EnterGame(150);

        EXPECT_EQ(readyCount, 0);
        EXPECT_EQ(failures.size(), 1u);
        EXPECT_EQ(CountLog(LogType::Error, GameSceneLoader::kLoadFailedLogLine), errors + 1);
        EXPECT_TRUE(IsActive("Menu"));
        EXPECT_FALSE(IsLoaded("Game"));
        EXPECT_FALSE(IsLoaded("World"));
        EXPECT_FALSE(GameSceneLoader::GetInstance());
    }
}

TEST_F(GameSceneLoaderTest, ARelocationReloadsTheGameWithTheTruckAtTheNearestPoint) {
    EnterGame();
    ASSERT_EQ(readyCount, 1);
    GameObject::Create("Navigation")->AddComponent<NavigationManager>();
    // The offset of 300 and 40 puts this point about 303 units from the truck, against 900 for the
    // other one. The farther point is added first, so taking the first in the list would fail.
    const Vector3 point = kSavedPosition + Vector3(300.0f, 0.0f, 40.0f);
    NavigationManager::AddPoint(WorldManager::ToLocal(kSavedPosition + Vector3(-900.0f, 0.0f, 0.0f)));
    NavigationManager::AddPoint(WorldManager::ToLocal(point));
    Ref<GameObject> truck = GameObject::Create("Truck");  // at the scene origin: the saved position
    manager->truckObject = truck;
    manager->playerTruck = truck->AddComponent<PlayerTruckController>();
    manager->currentTruck = currentProfile()->trucks[0];
    currentProfile()->currentJob = std::make_shared<DeliveryJob>();
    NavigationManager::RelocateTruckToRoute();
    // The job stores the point in world coordinates although the points were added in local ones.
    // It has to outlive the reload, which places the origin anew.
    EXPECT_EQ(currentProfile()->currentJob->spawnPosition, point);
    Frames(120);
    EXPECT_EQ(readyCount, 2) << "the game scene came again";
    ASSERT_TRUE(WorldManager::GetInstance());
    EXPECT_LT(Vector3::Distance(WorldManager::GetInstance()->originOffset, point), 0.01f)
        << "the truck starts at the relocation point";
}

// Without a current job nothing is stored: the scene still comes again, and the truck starts
// where it was saved.
TEST_F(GameSceneLoaderTest, ARelocationWithoutAJobStillReloadsTheGameWithTheTruckWhereItWasSaved) {
    EnterGame();
    ASSERT_EQ(readyCount, 1);
    GameObject::Create("Navigation")->AddComponent<NavigationManager>();
    // The one point is about 303 units away, so a truck moved there by mistake would miss the 0.01
    // tolerance below by far.
    NavigationManager::AddPoint(WorldManager::ToLocal(kSavedPosition + Vector3(300.0f, 0.0f, 40.0f)));
    Ref<GameObject> truck = GameObject::Create("Truck");
    manager->truckObject = truck;
    manager->playerTruck = truck->AddComponent<PlayerTruckController>();
    manager->currentTruck = currentProfile()->trucks[0];
    currentProfile()->currentJob = nullptr;
    NavigationManager::RelocateTruckToRoute();
    Frames(120);
    EXPECT_EQ(readyCount, 2) << "the game scene came again";
    ASSERT_TRUE(WorldManager::GetInstance());
    EXPECT_LT(Vector3::Distance(WorldManager::GetInstance()->originOffset, kSavedPosition), 0.01f);
}

}  // namespace
}  // namespace longhaul::test
