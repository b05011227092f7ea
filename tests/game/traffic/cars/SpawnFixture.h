#pragma once
// A scene for the spawner tests: flat ground, an observer at the origin looking north, a pool of
// cars and one spawner around the observer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CarFixture.h"
#include "game/traffic/cars/TrafficCarController.h"
#include "game/traffic/cars/TrafficCarKinematicMover.h"
#include "game/traffic/cars/TrafficCarPool.h"
#include "game/traffic/cars/TrafficCarSpawner.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "support/PlatformFixture.h"

namespace longhaul::cars::test {

constexpr int kGroundLayer = 8;
constexpr int kWallLayer = 10;

// Flat ground, an observer at the origin looking north, a pool of cars and one spawner around the
// observer. A lane of 20 m gets its cars at its middle (10 m from either end).
class SpawnSceneTest : public engine::test::PlatformTest {
protected:
    virtual int PoolSize() const { return 6; }

    void SetUp() override {
        PlatformTest::SetUp();
        Ref<GameObject> ground = GameObject::Create("Ground");
        ground->SetLayer(kGroundLayer);
        ground->transform()->SetPosition(Vector3(0.0f, -0.5f, 0.0f));
        ground->AddComponent<BoxCollider>()->SetSize(Vector3(4000.0f, 1.0f, 4000.0f));
        eye = GameObject::Create("Eye")->transform();
        eye->SetPosition(Vector3(0.0f, 1.5f, 0.0f));
        pool = GameObject::Create("Pool")->AddComponent<TrafficCarPool>();
        for (int i = 0; i < PoolSize(); ++i) {
            Ref<GameObject> car = GameObject::Create("Car " + std::to_string(i));
            car->transform()->SetParent(pool->transform());
            car->AddComponent<Rigidbody>()->SetIsKinematic(true);
            car->AddComponent<TrafficCarKinematicMover>();
            car->AddComponent<TrafficCarController>();
        }
        spawner = MakeSpawner("Spawner", Vector3::zero);
        Frames(1);
        ASSERT_EQ(pool->FreeCount(), PoolSize());
    }

    Ref<TrafficCarSpawner> MakeSpawner(const std::string& name, const Vector3& position) {
        Ref<TrafficCarSpawner> made = GameObject::Create(name)->AddComponent<TrafficCarSpawner>();
        made->transform()->SetPosition(position);
        made->observer = eye;
        made->groundMask = 1 << kGroundLayer;
        made->visibilityMask = 1 << kWallLayer;
        made->active = true;
        return made;
    }

    // A 20 m lane of a one-lane group through `middle` along x, with an open lane after it,
    // started.
    Ref<TrafficCarLane> MakeSpawnLane(const Vector3& middle) {
        Ref<TrafficCarLane> exit = MakeLane("Exit", middle + Vector3(10.0f, 0.0f, 0.0f), Vector3(1, 0, 0), 50);
        Ref<TrafficCarLane> lane = MakeLane("Lane", middle - Vector3(10.0f, 0.0f, 0.0f), Vector3(1, 0, 0), 20);
        lane->nextLanes = {exit};
        lane->group = lane->gameObject()->AddComponent<TrafficCarLaneGroup>();
        lane->group->laneCount = 1;
        lane->group->lanes = {lane};
        Frames(1);
        return lane;
    }

    static void Wall(const Vector3& centre, const Vector3& size) {
        Ref<GameObject> wall = GameObject::Create("Wall");
        wall->SetLayer(kWallLayer);
        wall->transform()->SetPosition(centre);
        wall->AddComponent<BoxCollider>()->SetSize(size);
    }

    Ref<Transform> eye;
    Ref<TrafficCarPool> pool;
    Ref<TrafficCarSpawner> spawner;
};

}  // namespace longhaul::cars::test
