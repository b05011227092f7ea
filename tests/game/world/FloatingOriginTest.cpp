/*
 * Moves the world origin and checks that scene positions change while absolute positions stay the
 * same. A scene position is the absolute position minus the world manager's offset, so a shift has
 * to add a vector to the offset and take the same vector from the objects. The fixture shifts once
 * before it loads the tile, and each later shift adds to that offset. The cases place a truck, a
 * trailer or physics bodies, shift, and compare through ToWorld or after a few frames.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/flow/GameManager.h"
#include "game/events/GameEvents.h"
#include "game/world/WorldManager.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

// A world with a tile and a gameplay scene loaded, the game manager kept across loads and the
// truck and trailer placed by the case.
class FloatingOriginTest : public engine::test::PlatformTest {
protected:
    // Where MakeIn puts an object. The difference matters because a shift reaches kept objects by
    // another way than the roots of loaded scenes, and a child moves with its parent.
    enum class Place { Kept, Tile, Gameplay, BelowTruck };

    void SetUp() override {
        PlatformTest::SetUp();
        SceneManager::SetBuildList({
            {std::string(WorldManager::kWorldSceneName), {}, [] {
                 GameObject::Create("Hubs")->AddComponent<GameEvents>();
                 GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>();
             }},
            {"TileA", {}, [] {
                 // Tile objects are authored at absolute positions. With the offset (4000, 0,
                 // -1000) the depot belongs at (200, 3, 200) in the scene.
                 GameObject::Create("Depot")->transform()->SetPosition(Vector3(4200, 3, -800));
                 GameObject::Create("Bridge")->transform()->SetPosition(Vector3(5100.5f, 12, -650));
             }},
            {"Gameplay", {}, [] { GameObject::Create("Traffic root")->transform()->SetPosition(Vector3(0, 0, 0)); }},
        });
        ASSERT_TRUE(SceneManager::LoadScene(WorldManager::kWorldSceneName));
        world = WorldManager::GetInstance();
        ASSERT_TRUE(world);
        // The offset is (4000, 0, -1000) from here on, before the tile is loaded, so the tile has
        // to be placed in a frame that is already shifted.
        world->ShiftOrigin(Vector3(4000, 0, -1000));  // the start-up shift to the saved position
        ASSERT_TRUE(SceneManager::LoadScene("TileA", LoadSceneMode::Additive));
        ASSERT_TRUE(SceneManager::LoadScene("Gameplay", LoadSceneMode::Additive));
        Ref<GameObject> holder = GameObject::Create("Game");
        Object::DontDestroyOnLoad(holder);
        game = holder->AddComponent<GameManager>();
    }

    // Creates an object in the chosen place at a scene position. BelowTruck needs
    // game->truckObject to be set first, so the truck is made before the trailer.
    Ref<GameObject> MakeIn(const std::string& name, Place place, const Vector3& scenePosition) {
        Ref<GameObject> object = GameObject::Create(name);
        switch (place) {
            case Place::Kept: Object::DontDestroyOnLoad(object); break;
            case Place::Tile: SceneManager::MoveGameObjectToScene(object, SceneManager::GetSceneByName("TileA")); break;
            case Place::Gameplay:
                SceneManager::MoveGameObjectToScene(object, SceneManager::GetSceneByName("Gameplay"));
                break;
            case Place::BelowTruck: object->transform()->SetParent(game->truckObject->transform()); break;
        }
        // Set last, after any parenting, so that the value is the position in the scene and not an
        // offset from the truck.
        object->transform()->SetPosition(scenePosition);
        return object;
    }

    // Absolute position of every root of the loaded scenes and of the tracked objects.
    std::map<std::string, Vector3> AbsolutePositions(const std::vector<Ref<GameObject>>& tracked) const {
        // Keyed by name, so two objects of the same name would hide each other. A tracked object
        // that is also a scene root is written twice with the same value; kept objects and
        // children come in only through the tracked list.
        std::map<std::string, Vector3> out;
        for (int i = 0; i < SceneManager::sceneCount(); ++i) {
            for (const Ref<GameObject>& root : SceneManager::GetSceneAt(i).GetRootGameObjects()) {
                out[root->name()] = WorldManager::ToWorld(root->transform()->position());
            }
        }
        for (const Ref<GameObject>& object : tracked) out[object->name()] = WorldManager::ToWorld(object->transform()->position());
        return out;
    }

    Ref<WorldManager> world;
    Ref<GameManager> game;
};

TEST_F(FloatingOriginTest, ToWorldUndoesToLocal) {
    struct Case {
        Vector3 offset;
        Vector3 absolute;
    };
    const Case cases[] = {
        {Vector3(0, 0, 0), Vector3(12.5f, -3.0f, 7.25f)},
        {Vector3(52000, 0, -18000), Vector3(52480.5f, 11.0f, -17950.25f)},
        {Vector3(-3000.5f, 40, 9000), Vector3(-3000.5f, 40, 9000)},
        {Vector3(1000.25f, 0, 1000.25f), Vector3(1234.5678f, 0.125f, 1999.99f)},
        {Vector3(700, -2, 65536), Vector3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        // The offset is written directly, without a shift, so no object moves and only the two
        // conversions are tested. In the second case the local position is (480.5, 11, 49.75); in
        // the third the absolute position equals the offset and becomes zero.
        world->originOffset = c.offset;
        EXPECT_EQ(WorldManager::ToLocal(c.absolute), c.absolute - c.offset);
        EXPECT_EQ(WorldManager::ToWorld(WorldManager::ToLocal(c.absolute)), c.absolute)
            << c.absolute.x << " with offset " << c.offset.x;
    }
}

// Each case covers another way the truck and trailer can be reached by a shift. An object found
// both as a scene root and as the game's truck or trailer must still move once, and a hitched
// trailer must not be moved again after its parent.
TEST_F(FloatingOriginTest, AShiftByTheTrucksPositionKeepsEveryAbsolutePosition) {
    struct Case {
        const char* name;
        Place truck;
        Place trailer;
    };
    const Case cases[] = {
        {"trailer in another loaded scene than the truck", Place::Kept, Place::Tile},
        {"truck and trailer kept across loads", Place::Kept, Place::Kept},
        {"truck and trailer in one loaded scene", Place::Gameplay, Place::Gameplay},
        {"trailer kept, truck in a loaded scene", Place::Gameplay, Place::Kept},
        {"trailer hitched below the truck", Place::Kept, Place::BelowTruck},
    };
    int shifts = 0;
    // The handler stays registered through all cases and the count goes on rising, so each case
    // compares with the count it started from.
    GameEvents::AddOnWorldOriginShifted([&] { ++shifts; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->truckObject = MakeIn(std::string("Truck ") + c.name, c.truck, Vector3(1300.5f, 2, -420));
        game->trailer = MakeIn(std::string("Trailer ") + c.name, c.trailer, Vector3(1288, 2.5f, -420));
        const Ref<GameObject> truck = game->truckObject;
        const Ref<GameObject> trailer = game->trailer;
        const auto before = AbsolutePositions({truck, trailer});
        // With the truck at (1300.5, 2, -420) and the trailer at (1288, 2.5, -420) this is (-12.5,
        // 0.5, 0), which is also where the trailer must stand after the shift. Moved twice, it
        // would stand at (-1313, -1.5, 420).
        const Vector3 trailerFromTruck = trailer->transform()->position() - truck->transform()->position();
        const int shiftsBefore = shifts;

        world->ShiftOrigin(truck->transform()->position());

        EXPECT_EQ(truck->transform()->position(), Vector3::zero);
        EXPECT_EQ(trailer->transform()->position(), trailerFromTruck) << "moved exactly once";
        EXPECT_EQ(AbsolutePositions({truck, trailer}), before);
        EXPECT_EQ(shifts, shiftsBefore + 1);
        // The trailer goes first because it can be a child of the truck and would otherwise be
        // destroyed along with it.
        Object::DestroyImmediate(trailer);
        Object::DestroyImmediate(truck);
    }
}

// A body moving at 10 m/s below a tile root moves by the shift and keeps its velocity; an
// interpolated one shows no swing back through the shift.
TEST_F(FloatingOriginTest, ABodyBelowAShiftedRootMovesByTheShiftAndKeepsItsVelocity) {
    for (auto mode : {RigidbodyInterpolation::None, RigidbodyInterpolation::Interpolate}) {
        SCOPED_TRACE(mode == RigidbodyInterpolation::None ? "not interpolated" : "interpolated");
        Ref<GameObject> root = MakeIn("Body root", Place::Tile, Vector3(300, 0, 0));
        Ref<GameObject> body = GameObject::Create("Body");
        // Passing false keeps the local pose, so the body sits on the root at x = 300 and has no
        // position of its own in the scene roots.
        body->transform()->SetParent(root->transform(), false);
        body->AddComponent<BoxCollider>();
        Ref<Rigidbody> rb = body->AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetInterpolation(mode);
        rb->SetVelocity(Vector3(10, 0, 0));
        Frames(3, 1.0 / 30.0);
        // The shown and the simulated position are kept apart because an interpolated body is
        // drawn behind its simulated pose. Both must move by the same 1000 m.
        const float shown = body->transform()->position().x;
        const float simulated = rb->position().x;

        world->ShiftOrigin(Vector3(1000, 0, 0));
        EXPECT_NEAR(body->transform()->position().x, shown - 1000.0f, 1e-3f);
        EXPECT_NEAR(rb->position().x, simulated - 1000.0f, 1e-3f);
        EXPECT_EQ(rb->position().y, 0.0f);
        EXPECT_EQ(rb->position().z, 0.0f);
        EXPECT_NEAR(rb->velocity().x, 10.0f, 1e-4f);

        Frames(1, 1.0 / 30.0);
        const float after = body->transform()->position().x;
        // One frame at 10 m/s is about 0.33 m. A blend with the pose from before the shift would
        // land far above the upper bound, as that pose lies 1000 m further along x.
        EXPECT_GT(after, shown - 1000.0f) << "no swing back";
        EXPECT_LT(after, shown - 1000.0f + 0.7f) << "at most two steps at 10 m/s";
        EXPECT_NEAR(rb->velocity().x, 10.0f, 1e-4f);
        Object::DestroyImmediate(root);
    }
}

// A shift between frames while an interpolated car drives: the trailer, not interpolated and
// kept across loads, stays where the shift put it and is not pulled back to its old pose.
TEST_F(FloatingOriginTest, AShiftBetweenFramesReachesABodyNextToAnInterpolatedOne) {
    Ref<GameObject> car = MakeIn("Car", Place::Gameplay, Vector3(1400, 0, 0));
    car->AddComponent<BoxCollider>();
    Ref<Rigidbody> carBody = car->AddComponent<Rigidbody>();
    carBody->SetUseGravity(false);
    carBody->SetInterpolation(RigidbodyInterpolation::Interpolate);
    carBody->SetVelocity(Vector3(0, 0, 10));
    game->truckObject = MakeIn("Truck", Place::Kept, Vector3(1300, 0, 0));
    game->trailer = MakeIn("Trailer", Place::Kept, Vector3(1288, 0, 0));
    game->trailer->AddComponent<BoxCollider>();
    Ref<Rigidbody> trailerBody = game->trailer->AddComponent<Rigidbody>();
    trailerBody->SetUseGravity(false);
    trailerBody->SetVelocity(Vector3(5, 0, 0));
    Frames(3, 1.0 / 45.0);  // less than one fixed step a frame: the car is shown interpolated

    // Compared in absolute coordinates, since the scene position drops by 1300 during the shift.
    // Were the old scene pose written back, it would be read with the new offset and come out 1300
    // m too far along x, beyond the upper bound; the two frames themselves add about 0.22 m.
    const Vector3 before = WorldManager::ToWorld(game->trailer->transform()->position());
    world->ShiftOrigin(game->truckObject->transform()->position());
    Frames(2, 1.0 / 45.0);

    const Vector3 after = WorldManager::ToWorld(game->trailer->transform()->position());
    EXPECT_GT(after.x, before.x - 0.01f) << "not pulled back by the shift";
    EXPECT_LT(after.x, before.x + 0.5f) << "at most a few steps at 5 m/s";
    EXPECT_NEAR(trailerBody->velocity().x, 5.0f, 1e-3f);
}

TEST_F(FloatingOriginTest, TheShiftMovesOnlyTheOffsetAndScenesWithoutAGameManager) {
    // Without the game manager there is no truck or trailer to move, and the shift must still
    // work.
    Object::DestroyImmediate(game->gameObject());
    Ref<GameObject> kept = GameObject::Create("Kept camera");
    Object::DontDestroyOnLoad(kept);
    kept->transform()->SetPosition(Vector3(5, 5, 5));
    const Vector3 depot = GameObject::Find("Depot")->transform()->position();

    world->ShiftOrigin(Vector3(100, 0, 50));

    // The start-up offset (4000, 0, -1000) plus (100, 0, 50).
    EXPECT_EQ(world->originOffset, Vector3(4100, 0, -950));
    EXPECT_EQ(GameObject::Find("Depot")->transform()->position(), depot - Vector3(100, 0, 50));
    EXPECT_EQ(kept->transform()->position(), Vector3(5, 5, 5)) << "the persistent scene is not a loaded scene";
}

TEST_F(FloatingOriginTest, ASceneStillLoadingDuringAShiftLandsInTheNewFrame) {
    // The tile from SetUp has to be gone first, or Find would return the depot that was already
    // moved.
    ASSERT_FALSE(SceneManager::UnloadSceneAsync("TileA")->failed());
    Frames(3);
    ASSERT_FALSE(GameObject::Find("Depot"));
    SceneManager::LoadSceneAsync("TileA", LoadSceneMode::Additive);
    Frames(1);
    // Comes while the load is under way and makes the offset (3750, 0, -875), so the depot must
    // land at (450, 3, 75). Placed with the offset from the start of the load, at (200, 3, 200),
    // it would read back as (3950, 3, -675).
    world->ShiftOrigin(Vector3(-250, 0, 125));
    Frames(10);
    Ref<GameObject> depot = GameObject::Find("Depot");
    ASSERT_TRUE(depot);
    EXPECT_EQ(WorldManager::ToWorld(depot->transform()->position()), Vector3(4200, 3, -800));
}

}  // namespace
}  // namespace longhaul
