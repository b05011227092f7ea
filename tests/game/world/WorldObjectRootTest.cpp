/*
 * Checks the tools that collect and tidy the placed objects of a scene: the single root with its
 * containers, the clean-up of duplicates, and the tiles that gather their members and center
 * themselves on them. Most tests build a small hierarchy by hand, call one operation and inspect
 * parents, lists and log counts. The root keeps two views that are easy to confuse: members come
 * from the hierarchy below it, inactive ones included, while the refreshed lists hold the active
 * objects wherever they are. Tests that use both show where the two differ.
 */
#include <gtest/gtest.h>

#include <limits>

#include "game/world/TriggerTile.h"
#include "game/world/WorldBuildTypes.h"
#include "game/world/WorldObjectRoot.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

// Lets a test choose the key that a tile compares with its excluded keys.
class KeyedObject : public WorldObject {
public:
    std::string key;
    std::string GetKey() const override { return key; }
};

class WorldObjectRootTest : public test::GameTest {
protected:
    // The object starts active and without a parent, so the position given is its world position.
    // Tests that need it below a container move it there afterwards.
    static Ref<WorldObject> AddObject(const std::string& name, const Vector3& position, int id = 0) {
        Ref<WorldObject> object = GameObject::Create(name)->AddComponent<WorldObject>();
        object->transform()->SetPosition(position);
        object->id = id;
        return object;
    }
};

TEST_F(WorldObjectRootTest, GetInstanceCreatesOneRootWithItsTwoContainers) {
    Ref<WorldObjectRoot> root = WorldObjectRoot::GetInstance();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->gameObject()->name(), WorldObjectRoot::kRootName);
    ASSERT_TRUE(root->firstContainer);
    ASSERT_TRUE(root->secondContainer);
    EXPECT_EQ(root->firstContainer->parent(), root->transform());
    EXPECT_EQ(root->secondContainer->parent(), root->transform());
    EXPECT_EQ(WorldObjectRoot::GetInstance(), root);
    EXPECT_EQ(Object::FindObjectsOfType<WorldObjectRoot>().size(), 1u);
    // Having to create the root is logged as an error. The later calls find the existing one, so
    // there is one message.
    EXPECT_EQ(CountLog(LogType::Error, "world-building root"), 1);
}

TEST_F(WorldObjectRootTest, CleanUpDropsInactiveObjectsAndTheLaterOfTwoCloserThanOneMetre) {
    struct Case {
        float gap;
        size_t left;
    };
    // The limit is strict: at 0.99 m the second object goes, at exactly 1 m both stay.
    for (const Case& c : {Case{0.99f, 1}, Case{1.0f, 2}}) {
        Ref<WorldObject> first = AddObject("First", {5, 0, 5});
        Ref<WorldObject> second = AddObject("Second", {5 + c.gap, 0, 5});
        Ref<WorldObject> hidden = AddObject("Hidden", {50, 0, 50});
        // It stands far from the other two, so being inactive is the only reason for it to go.
        hidden->gameObject()->SetActive(false);
        WorldObjectRoot::CleanUp();
        // Inactive objects are searched too; otherwise the hidden one would be missing from the
        // count even if it had survived. No frame has passed, so the clean-up has to destroy at
        // once.
        const auto left = Object::FindObjectsOfType<WorldObject>(true);
        EXPECT_EQ(left.size(), c.left) << c.gap;
        EXPECT_TRUE(first) << c.gap;
        EXPECT_FALSE(hidden) << c.gap;
        // The next case uses the same positions, so survivors of this one would count as its
        // duplicates.
        for (const auto& object : left) Object::DestroyImmediate(object->gameObject());
    }
}

TEST_F(WorldObjectRootTest, MembersAreTheObjectsBelowTheContainerAndTheObjectsRoot) {
    Ref<WorldObjectRoot> root = WorldObjectRoot::GetInstance();
    Ref<WorldObject> contained = AddObject("Contained", {}, 7);
    contained->transform()->SetParent(root->secondContainer);
    // Being inactive does not end membership, but it keeps the object out of the refreshed lists
    // below.
    contained->gameObject()->SetActive(false);
    Ref<GameObject> objects = GameObject::Create("Objects");
    root->objectsRoot = objects->transform();
    AddObject("Placed", {}, 9)->transform()->SetParent(objects->transform());
    AddObject("Elsewhere", {}, 11);

    const auto members = root->GetMembers();
    ASSERT_EQ(members.size(), 2u);
    // Objects below the container come before those below the objects root.
    EXPECT_EQ(members[0], contained);
    EXPECT_EQ(root->memberCount, 2);

    root->RefreshLists();
    // These are Placed and Elsewhere. The second is found although it is not a member, which is
    // why id 11 is known and id 7, on the inactive object, is not.
    EXPECT_EQ(root->worldObjects.size(), 2u);  // the inactive one is not loaded-and-active
    EXPECT_TRUE(root->HasObjectWithId(11));
    EXPECT_FALSE(root->HasObjectWithId(7));

    // A lost container is found again by name.
    const Ref<Transform> container = root->secondContainer;
    // Only the reference is cleared. The transform still hangs below the root, so EnsureContainer
    // has to return that same one and not make a second.
    root->secondContainer = nullptr;
    root->EnsureContainer();
    EXPECT_EQ(root->secondContainer, container);
}

TEST_F(WorldObjectRootTest, TheObjectsRootIsFoundByNameThenByTag) {
    Ref<WorldObjectRoot> root = WorldObjectRoot::GetInstance();
    EXPECT_FALSE(root->FindObjectsRoot());
    EXPECT_TRUE(root->ListObjectsRootChildren().empty());

    Ref<GameObject> tagged = GameObject::Create("Tagged");
    tagged->SetTag(std::string(WorldObjectRoot::kObjectsRootTag));
    // With no object of the expected name, the tag decides. The result is stored in objectsRoot,
    // so the reference has to be cleared before the next search can find something else.
    EXPECT_EQ(root->FindObjectsRoot(), tagged->transform());

    // A set root stays; a named object is tagged when it is taken.
    root->objectsRoot = nullptr;
    Ref<GameObject> named = GameObject::Create(std::string(WorldObjectRoot::kObjectsRootName));
    // The tagged object still exists, so this also shows that the name goes before the tag.
    EXPECT_EQ(root->FindObjectsRoot(), named->transform());
    EXPECT_TRUE(named->CompareTag(WorldObjectRoot::kObjectsRootTag));
    EXPECT_EQ(root->FindObjectsRoot(), named->transform());
}

TEST_F(WorldObjectRootTest, ObjectsOnTheRoadAndTerrainLayersAreLiftedToTheObjectsRoot) {
    // as the physics settings name them
    LayerMask::SetLayerName(8, "Road");
    LayerMask::SetLayerName(9, "Terrain");
    LayerMask::SetLayerName(11, "Traffic");
    Ref<WorldObjectRoot> root = WorldObjectRoot::GetInstance();
    Ref<GameObject> objects = GameObject::Create(std::string(WorldObjectRoot::kObjectsRootName));
    Ref<GameObject> holder = GameObject::Create("Holder");
    holder->transform()->SetParent(objects->transform());
    struct Case {
        const char* layer;
        bool lifted;
    };
    std::vector<std::pair<Ref<WorldObject>, bool>> placed;
    // Each object is named after its layer, so a failing parent check tells which layer it was.
    for (const Case& c : {Case{"Road", true}, Case{"Terrain", true}, Case{"Default", false}, Case{"Traffic", false}}) {
        Ref<WorldObject> object = AddObject(c.layer, {3, 0, 4});
        object->gameObject()->SetLayer(LayerMask::NameToLayer(c.layer));
        object->transform()->SetParent(holder->transform());
        placed.emplace_back(object, c.lifted);
    }
    // Listing the children also changes the hierarchy: objects on the two ground layers are taken
    // out of the holder first and then count as direct children.
    const auto children = root->ListObjectsRootChildren();
    EXPECT_EQ(children.size(), 3u);  // the holder and the two lifted objects
    for (const auto& [object, lifted] : placed) {
        EXPECT_EQ(object->transform()->parent(), lifted ? objects->transform() : holder->transform()) << object->gameObject()->name();
        // Changing the parent must leave the object where it stands in the world.
        EXPECT_EQ(object->transform()->position(), Vector3(3, 0, 4));
    }
    EXPECT_EQ(CountLog(LogType::Log, "3 children of the objects root"), 1);
}

TEST_F(WorldObjectRootTest, MarkerListsAndNameSearchLookBelowTheirContainers) {
    Ref<WorldObjectRoot> root = WorldObjectRoot::GetInstance();
    // Without the containers the lists are empty and nothing is created or thrown.
    EXPECT_TRUE(root->GetAreaMarkers().empty());
    EXPECT_TRUE(root->GetPathMarkers().empty());
    Ref<GameObject> areas = GameObject::Create(std::string(WorldObjectRoot::kAreasContainerName));
    areas->transform()->SetParent(root->transform());
    for (int i = 0; i < 2; ++i) GameObject::Create("Area")->AddComponent<NamedMarker>()->transform()->SetParent(areas->transform());
    EXPECT_EQ(root->GetAreaMarkers().size(), 2u);
    // The new markers are below the areas container, so the path list must not pick them up.
    EXPECT_TRUE(root->GetPathMarkers().empty());

    Ref<GameObject> parent = GameObject::Create("Parent");
    // The search ignores case and needs the whole word: "MARKER-2" is found, "Mark" is not.
    // Results come in the order of the children.
    for (const char* name : {"Depot Marker", "MARKER-2", "Sign", "Mark"}) AddObject(name, {})->transform()->SetParent(parent->transform());
    const auto found = WorldObject::FindByName(*parent->transform());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->name(), "Depot Marker");
    EXPECT_EQ(found[1]->name(), "MARKER-2");
}

TEST_F(WorldObjectRootTest, CleanUpDropsTheGoneEntriesOfEveryGroup) {
    Ref<WorldObject> kept = AddObject("Kept", {0, 0, 0});
    Ref<WorldObject> duplicate = AddObject("Duplicate", {0.5f, 0, 0});
    Ref<WorldObjectGroup> group = GameObject::Create("Group")->AddComponent<WorldObjectGroup>();
    // The duplicate stands 0.5 m from the kept object, so the clean-up destroys it, and its entry
    // goes together with the null one. The kept object is listed twice and stays twice: only gone
    // entries are dropped, repeats are not.
    group->objects = {kept->gameObject(), duplicate->gameObject(), nullptr, kept->gameObject()};
    WorldObjectRoot::CleanUp();
    ASSERT_EQ(group->objects.size(), 2u);
    EXPECT_EQ(group->objects[0], kept->gameObject());
    EXPECT_EQ(group->objects[1], kept->gameObject());

    Ref<WorldObjectRoot> root = WorldObjectRoot::GetInstance();
    root->RefreshLists();
    ASSERT_EQ(root->groups.size(), 1u);
    EXPECT_EQ(root->groups[0], group);
}

// A tile with two overlapping boxes below it, not using its scene root.
TEST_F(WorldObjectRootTest, TileMembersAreListedOnceAndWithoutExcludedKeys) {
    Ref<TriggerTile> tile = GameObject::Create("Tile")->AddComponent<TriggerTile>();
    tile->useSceneRoot = false;
    tile->excludedKeys = {"skip"};
    // With a size of 4 the boxes span x from -2 to 2 and from 0 to 4, so an object at x = 1 is
    // inside both and could be collected twice.
    for (const Vector3& at : {Vector3(0, 0, 0), Vector3(2, 0, 0)}) {
        Ref<GameObject> box = GameObject::Create("Box");
        box->transform()->SetParent(tile->transform());
        box->transform()->SetPosition(at);
        box->AddComponent<BoxCollider>()->SetSize({4, 4, 4});
    }
    Ref<KeyedObject> both = GameObject::Create("Both")->AddComponent<KeyedObject>();
    both->transform()->SetPosition({1, 0, 0});
    Ref<KeyedObject> skipped = GameObject::Create("Skipped")->AddComponent<KeyedObject>();
    // Also inside both boxes, so its key alone keeps it out.
    skipped->transform()->SetPosition({1, 0, 1});
    skipped->key = "skip";
    Ref<KeyedObject> outside = GameObject::Create("Outside")->AddComponent<KeyedObject>();
    outside->transform()->SetPosition({30, 0, 0});
    Frames(1);
    Ref<WorldObjectRoot> root = WorldObjectRoot::GetInstance();
    // Filled before the two objects get their parents, so they are known both from these lists and
    // as members of the root.
    root->RefreshLists();
    both->transform()->SetParent(root->secondContainer);  // listed twice: in the lists and the members
    skipped->transform()->SetParent(root->firstContainer);

    tile->CollectMembers();
    ASSERT_EQ(tile->members.size(), 1u);
    EXPECT_EQ(tile->members[0], Ref<WorldObject>(both));

    // Now the boxes are not consulted either: Both and Skipped are below the root's containers and
    // are taken, while Outside has no parent and is left out.
    tile->useSceneRoot = true;
    tile->CollectMembers();
    EXPECT_EQ(tile->members.size(), 2u) << "every world object below the scene's root, keys not consulted";
}

TEST_F(WorldObjectRootTest, SetupMovesTheTileToTheMeanOfItsSceneObjects) {
    Ref<TriggerTile> tile = GameObject::Create("Tile")->AddComponent<TriggerTile>();
    tile->transform()->SetPosition({7, 0, 7});
    // Neither a world object root nor an anchor root exists yet. The tile keeps its position and
    // logs a warning, but it is still renamed after its scene.
    tile->Setup();
    EXPECT_EQ(tile->transform()->position(), Vector3(7, 0, 7)) << "no root";
    EXPECT_EQ(CountLog(LogType::Warning, "no anchor root"), 1);
    EXPECT_EQ(tile->gameObject()->name(), tile->gameObject()->scene().name() + std::string(TriggerTile::kNameSuffix));

    Ref<WorldObjectRoot> root = WorldObjectRoot::GetInstance();
    // There is a root now but nothing to average, so the tile must not jump to the origin.
    tile->Setup();
    EXPECT_EQ(tile->transform()->position(), Vector3(7, 0, 7)) << "a root without objects";
    // The mean runs over both containers: (10 + 20) / 2 = 15 along x and (0 + 4) / 2 = 2 along z.
    AddObject("A", {10, 0, 0})->transform()->SetParent(root->firstContainer);
    AddObject("B", {20, 0, 4})->transform()->SetParent(root->secondContainer);
    GameObject::Create(std::string(TriggerTile::kAnchorRootName));
    tile->Setup();
    EXPECT_LT(Vector3::Distance(tile->transform()->position(), Vector3(15, 0, 2)), 1e-4f);
    ASSERT_TRUE(tile->anchorRoot);
    // Stores the index and returns the tile's anchors, here just the anchor root that Setup found
    // by name.
    const auto anchors = tile->SetIndex(3);
    EXPECT_EQ(tile->index, 3);
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(anchors[0], tile->anchorRoot);
}

TEST(PercentRangeFilterTest, AValueIsOutsideWhenTheTestEqualsTheInvertFlag) {
    struct Case {
        float x;
        Vector2 range;
        bool invert, outside;
    };
    // Values are fractions and ranges are percentages: 0.1 is 10, below 20, so the range test is
    // true and equals the flag only when that is set. 0.8 is 80, which still belongs to the range,
    // while 0.81 does not.
    const Case cases[] = {
        // outside exactly when the out-of-range test equals the flag
        {0.5f, {0, 100}, false, true}, {0.5f, {0, 100}, true, false},  {0.1f, {20, 80}, false, false},
        {0.1f, {20, 80}, true, true},  {0.8f, {20, 80}, false, true}, {0.81f, {20, 80}, false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(PercentRangeFilter::IsOutside(c.x, c.range, c.invert), c.outside) << c.x;
    PercentRangeFilter filter;
    filter.secondRange = {20, 80};
    filter.invertSecond = true;
    EXPECT_TRUE(filter.IsOutsideFirst(0.1f));
    // The second check uses its own range and flag: 10 percent is out of range, which equals the
    // set flag, and 50 percent is not.
    EXPECT_TRUE(filter.IsOutsideSecond(0.1f));
    EXPECT_FALSE(filter.IsOutsideSecond(0.5f));
}

TEST_F(WorldObjectRootTest, ObjectTileEntriesMeasureAndGroupByTile) {
    Ref<GameObject> a = GameObject::Create("A");
    Ref<GameObject> b = GameObject::Create("B");
    b->transform()->SetPosition({0, 0, 10});
    auto entries = ObjectTileEntry::ForObjects({a, b});
    ASSERT_EQ(entries.size(), 2u);
    Ref<TriggerTile> tile = GameObject::Create("Tile")->AddComponent<TriggerTile>();
    entries[1].tile = tile;
    // The nearest point counts: the object at z = 10 is 10 m from the first and 3 m from the
    // second.
    EXPECT_FLOAT_EQ(entries[1].DistanceTo({{0, 0, 0}, {0, 0, 7}}), 3.0f);
    // With no points, or no object in the entry, the distance is the largest float, so such an
    // entry loses every comparison for the nearest.
    EXPECT_EQ(entries[1].DistanceTo({}), std::numeric_limits<float>::max());
    EXPECT_EQ(ObjectTileEntry{}.DistanceTo({{0, 0, 0}}), std::numeric_limits<float>::max());
    EXPECT_EQ(ObjectTileEntry::ObjectsOf(entries, tile.get()), std::vector<Ref<GameObject>>{b});
    // A null tile selects the entries that have not been given one.
    EXPECT_EQ(ObjectTileEntry::ObjectsOf(entries, nullptr), std::vector<Ref<GameObject>>{a});
}

}  // namespace
}  // namespace longhaul
