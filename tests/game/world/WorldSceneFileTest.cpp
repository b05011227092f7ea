/*
 * Writes a JSON scene into the test's data folder, loads it by name through the build list and
 * checks that the live components carry the values from the text. The order matters: the assets
 * path, the file and the build list must all be in place before the load, because the load finds
 * the scene through them. After that the objects are reached through singletons and by name. One
 * frame has to run before the traffic area's bounds can be checked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/traffic/TrafficArea.h"
#include "game/traffic/TrafficManager.h"
#include "game/world/WorldManager.h"
#include "game/world/WorldPositionReporter.h"
#include "platform/physics/Collider.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class WorldSceneFileTest : public engine::test::PlatformTest {
protected:
    // Creates the parent folders first, since an output stream does not create them. The stream is
    // a temporary, so the file is flushed and closed by the time the statement ends and can be
    // loaded straight away.
    void Write(const std::string& relative, const std::string& text) {
        auto file = dataDir() / "pack" / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
};

TEST_F(WorldSceneFileTest, SceneFilesBuildTheStreamingAndTrafficComponents) {
    Application::SetStreamingAssetsPath((dataDir() / "pack").string());
    // References name an object, or a child by its path as in "Roads/Lanes". The world's reference
    // to "Harbour" comes before that object in the text, so the test also needs references to work
    // whatever the order of declaration.
    Write("scenes/World.scene.json", R"({ "objects": [
        { "name": "World", "components": [ { "type": "WorldManager", "fields": {
            "loadDistance": 800, "loadSharedScenes": false,
            "streamingTiles": [
                { "sceneName": "TileNorth", "anchorPoints": [[0, 0, 1200], [400, 0, 1500]],
                  "sharedScenes": [ { "sceneName": "RiverBridge" } ] } ],
            "triggerTiles": [ { "ref": "Harbour" } ] } } ] },
        { "name": "Harbour", "position": [300, 0, 0],
          "components": [ { "type": "SphereCollider", "fields": { "isTrigger": true, "radius": 600 } },
                          { "type": "TriggerTile", "fields": { "sceneName": "TileHarbour", "collider": { "ref": "Harbour" } } } ] },
        { "name": "Reporter", "components": [ { "type": "WorldPositionReporter" } ] },
        { "name": "Truck", "components": [ { "type": "UnloadMargin", "fields": { "distance": 40 } } ] },
        { "name": "Traffic", "components": [ { "type": "TrafficManager" } ] },
        { "name": "Roads",
          "components": [ { "type": "TrafficArea", "fields": { "groups": [ { "ref": "Roads/Lanes" } ] } } ],
          "children": [ { "name": "Lanes", "components": [ { "type": "TrafficLaneGroup" } ],
                          "children": [ { "name": "Lane", "components": [ { "type": "TrafficLane" } ],
                                          "children": [
                                            { "name": "A", "position": [-24, 0, -39], "components": [ { "type": "TrafficWaypoint" } ] },
                                            { "name": "B", "position": [24, 0, 39], "components": [ { "type": "TrafficWaypoint" } ] } ] } ] } ] } ] })");
    SceneManager::SetBuildList({{"World", "scenes/World.scene.json", {}}});
    ASSERT_TRUE(SceneManager::LoadScene("World"));

    Ref<WorldManager> world = WorldManager::GetInstance();
    ASSERT_TRUE(world);
    EXPECT_EQ(world->loadDistance, 800);
    EXPECT_FALSE(world->loadSharedScenes);
    // Sizes and references are asserted rather than expected, because the next lines index or
    // dereference them.
    ASSERT_EQ(world->streamingTiles.size(), 1u);
    const StreamingTile& tile = *world->streamingTiles[0];
    EXPECT_EQ(tile.sceneName, "TileNorth");
    ASSERT_EQ(tile.anchorPoints.size(), 2u);
    EXPECT_EQ(tile.anchorPoints[1], Vector3(400, 0, 1500));
    ASSERT_EQ(tile.sharedScenes.size(), 1u);
    EXPECT_EQ(tile.sharedScenes[0]->sceneName, "RiverBridge");
    ASSERT_EQ(world->triggerTiles.size(), 1u);
    ASSERT_TRUE(world->triggerTiles[0]);
    EXPECT_EQ(world->triggerTiles[0]->sceneName, "TileHarbour");
    ASSERT_TRUE(world->triggerTiles[0]->collider);
    EXPECT_EQ(world->triggerTiles[0]->collider->radius(), 600.0f);
    EXPECT_TRUE(world->triggerTiles[0]->collider->isTrigger());
    EXPECT_TRUE(GameObject::Find("Reporter")->GetComponent<WorldPositionReporter>());
    EXPECT_EQ(GameObject::Find("Truck")->GetComponent<UnloadMargin>()->distance, 40.0f);
    EXPECT_TRUE(TrafficManager::GetInstance());
    Frames(1);  // the lane group collects its lanes when it starts
    // The waypoints' box, 10 m higher and 1 m wider each side (the area has no renderer).
    EXPECT_EQ(GameObject::Find("Roads")->GetComponent<TrafficArea>()->GetBounds().size(), Vector3(50, 12, 80));
}

}  // namespace
}  // namespace longhaul
