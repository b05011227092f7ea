#include <gtest/gtest.h>

#include <vector>

#include "../SpawnFixture.h"

namespace longhaul::cars::test {
namespace {

// Spawners place and return cars, lanes go and come back and a whole tile unloads while the
// worker thinks every car and ticks the lanes.
class SpawnerWorkerTest : public SpawnSceneTest {
protected:
    int PoolSize() const override { return 40; }
};

TEST_F(SpawnerWorkerTest, SpawningReturningAndUnloadingATileBesideTheWorkerLoseNoCar) {
    Ref<TrafficCarManager> manager = GameObject::Create("Cars")->AddComponent<TrafficCarManager>();
    ASSERT_TRUE(manager->WorkerRunning());
    Ref<GameObject> tile = GameObject::Create("Tile");
    spawner->transform()->SetParent(tile->transform());
    Ref<TrafficCarSpawner> other = MakeSpawner("Other", Vector3(0.0f, 0.0f, 0.0f));
    for (const Ref<TrafficCarSpawner>& s : {spawner, other}) {
        s->maxCars = 15;
        s->captureSize = Vector2(400.0f, 400.0f);
        s->despawnDistance = 60.0f;
    }
    std::vector<Ref<TrafficCarLane>> tileLanes;
    for (float z : {-20.0f, -40.0f, -60.0f}) {
        Ref<TrafficCarLane> lane = MakeSpawnLane(Vector3(0.0f, 0.0f, z));
        lane->transform()->SetParent(tile->transform());
        tileLanes.push_back(lane);
    }
    Ref<TrafficCarLane> kept = MakeSpawnLane(Vector3(0.0f, 0.0f, -30.0f));

    for (int i = 0; i < 300; ++i) {
        if (i == 150) Object::Destroy(tile);
        if (i < 150 && i % 25 == 0) tileLanes[size_t(i / 25) % tileLanes.size()]->gameObject()->SetActive(i % 50 == 0);
        for (const Ref<TrafficCarSpawner>& s : {spawner, other}) {
            if (!s) continue;
            s->TrySpawn();
            // Now and then the observer walks off, and the cars behind it go back.
            eye->SetPosition(Vector3(0.0f, 1.5f, (i % 40 < 20) ? 0.0f : 90.0f));
            s->DespawnFar();
        }
        Frames(1);
    }
    // Cars whose lane went are switched off; the walk returns them.
    eye->SetPosition(Vector3(0.0f, 1.5f, 0.0f));
    for (int i = 0; i < 20; ++i) other->DespawnFar();
    EXPECT_FALSE(spawner);
    ASSERT_EQ(TrafficCarSpawner::All().size(), 1u);
    EXPECT_EQ(pool->FreeCount() + int(other->spawned.size()), PoolSize()) << "every car is out once or free";
    EXPECT_EQ(manager->CarCount(), other->spawned.size());
    Object::DestroyImmediate(manager->gameObject());
}

}  // namespace
}  // namespace longhaul::cars::test
