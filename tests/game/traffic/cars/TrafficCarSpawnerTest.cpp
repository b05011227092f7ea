/*
 * Exercises the spawner's choice of where a car may appear, its return of cars to the pool, and
 * the ticker that picks the spawner to run. Tests set spawnLanes by hand or let new lanes join by
 * capture area, then call TrySpawn, DespawnFar or a tick directly and compare the spawned list
 * with the pool's free cars. The camera's place and direction decide what counts as near or in
 * view, so many tests move the eye first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "SpawnFixture.h"
#include "game/traffic/cars/TrafficCarManager.h"
#include "platform/math/Random.h"

namespace longhaul::cars::test {
namespace {

using TrafficCarSpawnerTest = SpawnSceneTest;

TEST_F(TrafficCarSpawnerTest, NoCarIsPlacedWithinFifteenMetresAndOneBehindIsPlacedAtTwenty) {
    struct Case {
        Vector3 point;
        bool placed;
    };
    // The point at (14, 0, 0) is to the side like the one at 20 m, so its refusal comes from
    // distance alone. At exactly 15 m the car is still refused.
    const Case cases[] = {
        {{0.0f, 0.0f, -14.0f}, false},  // behind, but too near
        {{14.0f, 0.0f, 0.0f}, false},
        {{0.0f, 0.0f, 15.0f}, false},   // not more than the minimum
        {{0.0f, 0.0f, -20.0f}, true},   // behind: out of view
        {{20.0f, 0.0f, 0.0f}, true},    // 90 degrees to the side
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point.x + c.point.z);
        Ref<TrafficCarLane> lane = MakeSpawnLane(c.point);
        // Replaces the whole list, so the lane of this case is the sole candidate and the lanes of
        // earlier cases play no part.
        spawner->spawnLanes = {lane};
        const int free = pool->FreeCount();
        ASSERT_EQ(spawner->TrySpawn(), c.placed);
        EXPECT_EQ(pool->FreeCount(), free - (c.placed ? 1 : 0));
        if (!c.placed) continue;
        const Ref<TrafficCarController> car = spawner->spawned.back();
        EXPECT_TRUE(car->gameObject()->activeSelf());
        EXPECT_TRUE(car->active());
        EXPECT_LT(Vector3::Distance(car->transform()->position(), c.point), 1e-3f);
        EXPECT_LT(Vector3::Distance(car->transform()->forward(), Vector3(1, 0, 0)), 1e-3f) << "facing along the lane";
        EXPECT_EQ(car->lane(), lane.get());
        // The point given to MakeSpawnLane lies 10 m along the lane, which runs along +x, and that
        // is where the car is placed.
        EXPECT_FLOAT_EQ(car->distance(), 10.0f);
        EXPECT_FALSE(car->farSpawn);
    }
}

TEST_F(TrafficCarSpawnerTest, InViewACarIsPlacedOnlyWhereAllThreeRaysAreBlockedOrBeyondFourHundredMetres) {
    struct Case {
        const char* name;
        float ahead;
        // Walls across the view: x centre and width.
        std::vector<std::pair<float, float>> walls;
        bool placed;
        bool farSpawn;
    };
    // At z = 100 the walls span x = -0.5 to 0.5, then -1 to 4, then -4 to 4. The first stops just
    // the middle ray, the second leaves the left one open, and the third stops all three. The last
    // case has no wall and passes on distance.
    const Case cases[] = {
        {"open view at 300 m", 300.0f, {}, false, false},
        {"the middle ray blocked", 300.0f, {{0.0f, 1.0f}}, false, false},
        {"the middle and right rays blocked", 300.0f, {{1.5f, 5.0f}}, false, false},
        {"all three blocked", 300.0f, {{0.0f, 8.0f}}, true, false},
        {"open view at 450 m", 450.0f, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto [x, width] : c.walls) Wall(Vector3(x, 5.0f, 100.0f), Vector3(width, 10.0f, 1.0f));
        Ref<TrafficCarLane> lane = MakeSpawnLane(Vector3(0.0f, 0.0f, c.ahead));
        spawner->spawnLanes = {lane};
        ASSERT_EQ(spawner->TrySpawn(), c.placed);
        if (c.placed) {
            EXPECT_EQ(spawner->spawned.back()->farSpawn, c.farSpawn);
        }
        // Walls go after each case, or they would also block the rays of the next one.
        for (const Ref<BoxCollider>& wall : Object::FindObjectsOfType<BoxCollider>())
            if (wall->gameObject()->layer() == kWallLayer) Object::DestroyImmediate(wall->gameObject());
    }
    // Turned round, the far car is out of view: it stays, being a far spawn, while a near car
    // placed in the same way would go.
    ASSERT_EQ(spawner->spawned.size(), 2u);
    // Two of the five cases placed a car, in table order: first the one behind the wide wall at
    // 300 m, then the one at 450 m.
    const Ref<TrafficCarController> hidden = spawner->spawned[0];
    const Ref<TrafficCarController> far = spawner->spawned[1];
    eye->SetRotation(Quaternion::Euler(0.0f, 180.0f, 0.0f));
    spawner->DespawnFar();
    ASSERT_EQ(spawner->spawned.size(), 1u);
    EXPECT_EQ(spawner->spawned[0], far);
    EXPECT_FALSE(hidden->gameObject()->activeSelf());
    // A returned car goes to the back of the free list.
    EXPECT_EQ(pool->freeCars.back(), hidden);
}

TEST_F(TrafficCarSpawnerTest, WithEveryCarOutNoAttemptIsMade) {
    Ref<TrafficCarLane> lane = MakeSpawnLane(Vector3(0.0f, 0.0f, -20.0f));
    spawner->spawnLanes = {lane};
    struct Case {
        const char* name;
        int maxCars;
        bool emptyPool;
    };
    // A limit of 0 is reached with no car out. In the second case the limit of 10 leaves room, so
    // the empty pool alone must stop the attempt. The lane lies 20 m behind the camera, where a
    // car could otherwise be placed.
    const Case cases[] = {{"max cars reached", 0, false}, {"pool empty", 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spawner->maxCars = c.maxCars;
        std::vector<Ref<TrafficCarController>> taken;
        if (c.emptyPool)
            while (pool->FreeCount() > 0) taken.push_back(pool->Take());
        // Taken after the pool has been emptied, so the comparison covers TrySpawn alone. An
        // unchanged generator state means that no random number was drawn.
        const Random::State before = Random::state();
        EXPECT_FALSE(spawner->TrySpawn());
        EXPECT_EQ(Random::state(), before) << "not even a lane was picked";
        EXPECT_TRUE(spawner->spawned.empty());
        for (const Ref<TrafficCarController>& car : taken) pool->Release(car);
    }
}

TEST_F(TrafficCarSpawnerTest, ACarPlacedFarFromWhereItWasLastKeepsRunningThroughItsFirstFrame) {
    Ref<TrafficCarManager> manager = GameObject::Create("Cars")->AddComponent<TrafficCarManager>();
    // Without the background worker, no pass runs at an unplanned moment during the test.
    manager->StopWorker();
    // Every car of the pool was last near the origin.
    for (const Vector3& place : {Vector3(0.0f, 0.0f, -20.0f), Vector3(700.0f, 0.0f, 680.0f)}) {
        SCOPED_TRACE(place.x);
        // Puts the eye 20 m in front of each place, so the car always appears behind it. The
        // second place is about 976 m from the origin, far more than the 200 m named below.
        eye->SetPosition(place + Vector3(0.0f, 1.5f, 20.0f));
        spawner->spawnLanes = {MakeSpawnLane(place)};
        ASSERT_TRUE(spawner->TrySpawn());
        const Ref<TrafficCarController> car = spawner->spawned.back();
        Frames(1);
        EXPECT_TRUE(car->active()) << "its target is where it stands, not 200 m from its old place";
        EXPECT_TRUE(car->gameObject()->activeSelf());
        EXPECT_LT(Vector3::Distance(car->ReadInput().position, place), 1e-3f);
        // Frees the car before the next place is tried.
        spawner->ReturnCar(spawner->spawned.size() - 1);
    }
}

TEST_F(TrafficCarSpawnerTest, ACarThatSwitchedItselfOffIsReturnedEvenNearTheCamera) {
    spawner->spawnLanes = {MakeSpawnLane(Vector3(0.0f, 0.0f, 20.0f))};
    // The point is in view at 20 m, so a car can be placed there only because this wall, 20 m wide
    // and halfway to it, blocks the rays.
    Wall(Vector3(0.0f, 5.0f, 10.0f), Vector3(20.0f, 10.0f, 1.0f));
    ASSERT_TRUE(spawner->TrySpawn());
    const Ref<TrafficCarController> car = spawner->spawned[0];
    spawner->DespawnFar();
    EXPECT_EQ(spawner->spawned.size(), 1u) << "near, in view and running: kept";
    // Stands in for a car that switches its own object off. The spawner still lists it until the
    // next despawn check.
    car->gameObject()->SetActive(false);
    spawner->DespawnFar();
    EXPECT_TRUE(spawner->spawned.empty());
    EXPECT_FALSE(car->active());
    EXPECT_EQ(pool->freeCars.back(), car);
}

TEST_F(TrafficCarSpawnerTest, AnOlderCarThatSwitchedItselfOffIsReturnedWhileTheNewestStayNear) {
    spawner->spawnLanes = {MakeSpawnLane(Vector3(0.0f, 0.0f, -20.0f))};
    // The lane is behind the camera but near, so running cars placed here are kept, and the oldest
    // is first in the list.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(spawner->TrySpawn());
    const Ref<TrafficCarController> oldest = spawner->spawned[0];
    oldest->gameObject()->SetActive(false);
    int ticks = 0;
    while (ticks < 5 && spawner->spawned.size() == 4u) {
        // Slightly more than one interval, so each call is long enough to trigger a check. The
        // loop gives the spawner five ticks to reach a car that is not among the newest.
        spawner->DespawnTick(spawner->tickInterval + 0.01f);
        ++ticks;
    }
    EXPECT_EQ(spawner->spawned.size(), 3u);
    EXPECT_EQ(std::find(spawner->spawned.begin(), spawner->spawned.end(), oldest), spawner->spawned.end());
    EXPECT_EQ(pool->freeCars.back(), oldest);
    // Ten more ticks would reveal a check that goes on to remove running cars one by one.
    for (int i = 0; i < 10; ++i) spawner->DespawnTick(spawner->tickInterval + 0.01f);
    EXPECT_EQ(spawner->spawned.size(), 3u) << "the running cars near the camera stay";
}

TEST_F(TrafficCarSpawnerTest, UnloadingOneSpawnersTileReturnsItsCarsAndTheOthersGoOn) {
    // Two tiles, each with a spawner and its lane; the second around a point 1 km away.
    Ref<GameObject> tile = GameObject::Create("Tile");
    spawner->transform()->SetParent(tile->transform());
    // Set before the lanes are made, because a lane joins its spawners when it is created. A 100 m
    // square around the origin takes in the lane at z = -20 and leaves out the one 1 km away.
    spawner->captureSize = Vector2(100.0f, 100.0f);
    Ref<TrafficCarSpawner> other = MakeSpawner("Other", Vector3(1000.0f, 0.0f, 0.0f));
    Ref<TrafficCarLane> near = MakeSpawnLane(Vector3(0.0f, 0.0f, -20.0f));
    near->transform()->SetParent(tile->transform());
    Ref<TrafficCarLane> far = MakeSpawnLane(Vector3(1000.0f, 0.0f, -20.0f));
    ASSERT_EQ(spawner->spawnLanes.size(), 1u) << "a lane joins the spawner whose capture holds its middle";
    ASSERT_EQ(other->spawnLanes.size(), 1u);
    EXPECT_EQ(spawner->spawnLanes[0], near);
    EXPECT_EQ(other->spawnLanes[0], far);

    ASSERT_TRUE(spawner->TrySpawn());
    ASSERT_TRUE(spawner->TrySpawn());
    // The second lane is now 20 m behind the camera, so a car can be placed there.
    eye->SetPosition(Vector3(1000.0f, 1.5f, 0.0f));
    ASSERT_TRUE(other->TrySpawn());
    // Copied, because the spawner and its list go away with the tile while the cars must still be
    // checked.
    const std::vector<Ref<TrafficCarController>> out = spawner->spawned;
    ASSERT_EQ(pool->FreeCount(), 3);

    Object::Destroy(tile);
    // Destroy takes effect at the end of a frame, so one has to run before the results show. The
    // three free cars and the two returned make five, and the other spawner's car stays out.
    Frames(1);
    EXPECT_EQ(pool->FreeCount(), 5);
    for (const Ref<TrafficCarController>& car : out) {
        EXPECT_FALSE(car->gameObject()->activeSelf());
        EXPECT_FALSE(car->active());
    }
    ASSERT_EQ(TrafficCarSpawner::All().size(), 1u);
    EXPECT_EQ(TrafficCarSpawner::All()[0], other);
    EXPECT_EQ(other->spawnLanes.size(), 1u);

    // The ticker still runs the other spawner.
    Ref<TrafficCarSpawnTicker> ticker = GameObject::Create("Ticker")->AddComponent<TrafficCarSpawnTicker>();
    other->activationSize = Vector2(200.0f, 200.0f);
    // The other spawner already has one car out, so a size of two or more proves that the ticker
    // placed another.
    for (int i = 0; i < 3; ++i) ticker->Tick(other->tickInterval + 0.01f);
    EXPECT_EQ(ticker->nearest, other);
    EXPECT_GE(other->spawned.size(), 2u);
}

TEST_F(TrafficCarSpawnerTest, AGoneLaneLeavesTheSpawnersAndTheTickerSpawnsOnlyAtTheNearest) {
    Ref<TrafficCarSpawner> second = MakeSpawner("Second", Vector3(60.0f, 0.0f, 0.0f));
    // The areas reach 150 m from each spawner. The spawners are 60 m apart, so both hold the lane
    // at z = -20 and it joins both lists.
    for (const Ref<TrafficCarSpawner>& s : {spawner, second}) {
        s->activationSize = Vector2(300.0f, 300.0f);
        s->captureSize = Vector2(300.0f, 300.0f);
    }
    Ref<TrafficCarLane> lane = MakeSpawnLane(Vector3(0.0f, 0.0f, -20.0f));
    ASSERT_EQ(spawner->spawnLanes.size(), 1u);
    ASSERT_EQ(second->spawnLanes.size(), 1u);
    Ref<TrafficCarSpawnTicker> ticker = GameObject::Create("Ticker")->AddComponent<TrafficCarSpawnTicker>();
    // Two calls adding up to 0.11 s bring just one car, which shows that the ticker sums short
    // frames until an interval has passed.
    ticker->Tick(0.05f);
    ticker->Tick(0.06f);
    EXPECT_EQ(ticker->nearest, spawner);
    EXPECT_EQ(spawner->spawned.size(), 1u);
    EXPECT_TRUE(second->spawned.empty());
    // Switching the lane off takes it out of both lists at once, with no tick needed.
    lane->gameObject()->SetActive(false);
    EXPECT_TRUE(spawner->spawnLanes.empty());
    EXPECT_TRUE(second->spawnLanes.empty());
    // At z = 400 the eye is outside both areas, which end at z = 150, so no spawner is left to be
    // the nearest.
    eye->SetPosition(Vector3(0.0f, 1.5f, 400.0f));
    ticker->Tick(0.2f);
    EXPECT_EQ(ticker->nearest, nullptr) << "the observer left both rectangles";
    EXPECT_FALSE(spawner->active);
}

}  // namespace
}  // namespace longhaul::cars::test
