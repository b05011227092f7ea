#include <gtest/gtest.h>

#include "game/world/WorldObjectRoot.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

class WorldObjectRootTest : public test::GameTest {
protected:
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
    EXPECT_EQ(CountLog(LogType::Error, "world-building root"), 1);
}

TEST_F(WorldObjectRootTest, CleanUpDropsInactiveObjectsAndTheLaterOfTwoCloserThanOneMetre) {
    struct Case {
        float gap;
        size_t left;
    };
    for (const Case& c : {Case{0.99f, 1}, Case{1.0f, 2}}) {
        Ref<WorldObject> first = AddObject("First", {5, 0, 5});
        Ref<WorldObject> second = AddObject("Second", {5 + c.gap, 0, 5});
        Ref<WorldObject> hidden = AddObject("Hidden", {50, 0, 50});
        hidden->gameObject()->SetActive(false);
        WorldObjectRoot::CleanUp();
        const auto left = Object::FindObjectsOfType<WorldObject>(true);
        EXPECT_EQ(left.size(), c.left) << c.gap;
        EXPECT_TRUE(first) << c.gap;
        EXPECT_FALSE(hidden) << c.gap;
        for (const auto& object : left) Object::DestroyImmediate(object->gameObject());
    }
}

TEST_F(WorldObjectRootTest, MembersAreTheObjectsBelowTheContainerAndTheObjectsRoot) {
    Ref<WorldObjectRoot> root = WorldObjectRoot::GetInstance();
    Ref<WorldObject> contained = AddObject("Contained", {}, 7);
    contained->transform()->SetParent(root->secondContainer);
    contained->gameObject()->SetActive(false);
    Ref<GameObject> objects = GameObject::Create("Objects");
    root->objectsRoot = objects->transform();
    AddObject("Placed", {}, 9)->transform()->SetParent(objects->transform());
    AddObject("Elsewhere", {}, 11);

    const auto members = root->GetMembers();
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0], contained);
    EXPECT_EQ(root->memberCount, 2);

    root->RefreshLists();
    EXPECT_EQ(root->worldObjects.size(), 2u);  // the inactive one is not loaded-and-active
    EXPECT_TRUE(root->HasObjectWithId(11));
    EXPECT_FALSE(root->HasObjectWithId(7));

    // A lost container is found again by name.
    const Ref<Transform> container = root->secondContainer;
    root->secondContainer = nullptr;
    root->EnsureContainer();
    EXPECT_EQ(root->secondContainer, container);
}

}  // namespace
}  // namespace longhaul
