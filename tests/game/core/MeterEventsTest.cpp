/*
 * Checks two pieces of scene plumbing: the service that announces changes of two meters, and a
 * root object that hands out child containers and registers points for navigation. Announcements
 * go through static calls that look the service up and report whether one was there, while the
 * handlers are shared by all copies of the service. Scenes in the build list are made by lambdas,
 * so loading "Boot" again produces another copy.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/ChildContainerRoot.h"
#include "game/core/MeterEvents.h"
#include "game/world/NavigationManager.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class MeterEventsTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        SceneManager::SetBuildList({
            {"Boot", {}, [] { GameObject::Create(std::string(MeterEvents::kObjectName))->AddComponent<MeterEvents>(); }},
            {"Menu", {}, [] {}},
        });
        MeterEvents::AddOnMeterAChanged([this](float ratio) { meterA.push_back(ratio); });
        // Values of meter B are stored negated, so an announcement that reached the wrong event
        // would show by its sign.
        MeterEvents::AddOnMeterBChanged([this](float ratio) { meterB.push_back(-ratio); });
    }

    static int Alive() { return static_cast<int>(Object::FindObjectsOfType<MeterEvents>().size()); }

    std::vector<float> meterA;
    std::vector<float> meterB;
};

TEST_F(MeterEventsTest, TheServiceIsFoundByItsNameAndSearchedForAgainWhileMissing) {
    EXPECT_FALSE(MeterEvents::GetInstance());
    auto object = GameObject::Create(std::string(MeterEvents::kObjectName));
    // The name alone is not enough, and this failed lookup must not be remembered, since the
    // component is added next.
    EXPECT_FALSE(MeterEvents::GetInstance()) << "the object has no service component yet";
    auto service = object->AddComponent<MeterEvents>();
    EXPECT_EQ(MeterEvents::GetInstance(), service);
}

TEST_F(MeterEventsTest, AnnouncementsWithoutAServiceAreSkippedWithoutAnError) {
    EXPECT_FALSE(MeterEvents::TryRaiseOnMeterAChanged(0.5f));
    EXPECT_FALSE(MeterEvents::TryRaiseOnMeterBChanged(0.5f));
    EXPECT_TRUE(meterA.empty());
    EXPECT_TRUE(meterB.empty());

    ASSERT_TRUE(SceneManager::LoadScene("Boot"));
    EXPECT_TRUE(MeterEvents::TryRaiseOnMeterAChanged(1.0f));
    EXPECT_TRUE(MeterEvents::TryRaiseOnMeterBChanged(0.25f));
    EXPECT_EQ(meterA, (std::vector<float>{1.0f}));
    EXPECT_EQ(meterB, (std::vector<float>{-0.25f}));
}

TEST_F(MeterEventsTest, ASecondServiceSurvivesUntilOneWasFetchedThenDestroysItself) {
    ASSERT_TRUE(SceneManager::LoadScene("Boot"));
    ASSERT_TRUE(SceneManager::LoadScene("Boot"));
    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    Frames(1);
    // Each load of "Boot" added a copy, and neither the later loads nor the frame removed one.
    EXPECT_EQ(Alive(), 2) << "nothing fetched: both stay across loads";

    Ref<MeterEvents> fetched = MeterEvents::GetInstance();
    ASSERT_TRUE(fetched);
    // Creates a third copy, but now one has been fetched, so the newcomer gives way: the count
    // stays at 2 and the fetched service lives on.
    ASSERT_TRUE(SceneManager::LoadScene("Boot"));
    Frames(1);
    EXPECT_EQ(Alive(), 2);
    EXPECT_TRUE(fetched);

    // Both copies reach the one pair of events.
    for (const auto& service : Object::FindObjectsOfType<MeterEvents>()) service->RaiseOnMeterAChanged(0.5f);
    // One announcement from each of the two copies gives two entries, because the events do not
    // belong to an instance.
    EXPECT_EQ(meterA, (std::vector<float>{0.5f, 0.5f}));
}

class ChildContainerRootTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        root = GameObject::Create("root")->AddComponent<ChildContainerRoot>();
    }
    Ref<ChildContainerRoot> root;
};

TEST_F(ChildContainerRootTest, AContainerIsCreatedOnceAndAPlacedChildIsReturnedUnchanged) {
    // Moving the root off the origin would expose a container whose position were shifted by its
    // parent.
    root->transform()->SetPosition({5, 0, 5});
    Ref<Transform> a = root->GetContainerA();
    EXPECT_EQ(root->GetContainerA(), a);
    EXPECT_EQ(root->GetOrCreateChild(ChildContainerRoot::kContainerAName), a);
    EXPECT_EQ(a->name(), ChildContainerRoot::kContainerAName);
    EXPECT_EQ(a->parent(), root->transform());
    EXPECT_TRUE(a->position() == ChildContainerRoot::kNewContainerPosition);

    // A child already placed under the expected name must be found and used where it stands; a new
    // container would get the default position instead of (1, 2, 3).
    auto placed = GameObject::Create(std::string(ChildContainerRoot::kContainerBName));
    placed->transform()->SetParent(root->transform());
    placed->transform()->SetPosition({1, 2, 3});
    EXPECT_EQ(root->GetContainerB(), placed->transform());
    EXPECT_TRUE(placed->transform()->position() == Vector3(1, 2, 3));
}

TEST_F(ChildContainerRootTest, StartRegistersThePointsOfBothArraysInOrder) {
    auto navigation = GameObject::Create("navigation")->AddComponent<NavigationManager>();
    // Markers 1 and 2 go to the first array and 3 to the second, so the order 1, 2, 3 proves that
    // pointObjects is registered before extraPointObjects.
    for (float x : {1.0f, 2.0f, 3.0f}) {
        auto marker = GameObject::Create("marker");
        marker->transform()->SetPosition({x, 0, 0});
        (x < 3 ? root->pointObjects : root->extraPointObjects).push_back(marker);
    }
    root->Start();
    ASSERT_EQ(navigation->relocationPoints.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(navigation->relocationPoints[i].x, float(i + 1));
}

TEST_F(ChildContainerRootTest, StartWithoutANavigationManagerStopsAtTheFirstPoint) {
    // One point is needed to reach the missing manager, which then shows as a null reference
    // error.
    root->pointObjects.push_back(GameObject::Create("marker"));
    EXPECT_THROW(root->Start(), NullReferenceException);
}

}  // namespace
}  // namespace longhaul
