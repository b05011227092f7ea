// The route indicators of the map are shown, hidden and scaled as one group; the group is made
// from its prefab when the scene has none.
#include <gtest/gtest.h>

#include <string>

#include "game/screens/MapMarkerGroup.h"
#include "game/world/RouteIndicator3D.h"
#include "platform/scene/SceneManager.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

// Makes indicators as pairs of an outer object and a body. Visibility and scale are both read from
// the body, so the outer object can be inactive without changing what Shown reports.
class MapMarkerGroupTest : public test::GameTest {
protected:
    // An indicator whose child object is its body.
    Ref<RouteIndicator3D> AddIndicator(const std::string& name) {
        Ref<GameObject> object = GameObject::Create(name);
        Ref<GameObject> body = GameObject::Create(name + "Body");
        body->transform()->SetParent(object->transform(), false);
        Ref<RouteIndicator3D> indicator = object->AddComponent<RouteIndicator3D>();
        indicator->body = body;
        return indicator;
    }
    static bool Shown(const Ref<RouteIndicator3D>& indicator) { return indicator->body->activeSelf(); }
};

TEST_F(MapMarkerGroupTest, WithoutAGroupInTheSceneOneIsMadeFromItsPrefabOnce) {
    UseContentPack();
    Ref<MapMarkerGroup> made = MapMarkerGroup::GetInstance();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->gameObject()->scene(), SceneManager::GetActiveScene());
    // The second call must hand back the group the first one made; otherwise each caller would add
    // another to the scene.
    EXPECT_EQ(MapMarkerGroup::GetInstance(), made);
    EXPECT_EQ(Object::FindObjectsOfType<MapMarkerGroup>().size(), 1u);
}

TEST_F(MapMarkerGroupTest, TheGroupOfTheSceneIsTakenFirstAlsoWhileItIsHidden) {
    UseContentPack();
    Ref<MapMarkerGroup> group = GameObject::Create("Group")->AddComponent<MapMarkerGroup>();
    // A lookup that passed over inactive objects would miss this group and make a second one from
    // the prefab.
    group->gameObject()->SetActive(false);
    EXPECT_EQ(MapMarkerGroup::GetInstance(), group);
    // The argument makes the search count inactive objects, which is needed here because the only
    // group is hidden.
    EXPECT_EQ(Object::FindObjectsOfType<MapMarkerGroup>(true).size(), 1u);
}

TEST_F(MapMarkerGroupTest, AnEmptyGroupGathersEveryIndicatorAndShowsHidesAndScalesThem) {
    Ref<RouteIndicator3D> a = AddIndicator("A");
    Ref<RouteIndicator3D> b = AddIndicator("B");
    // The outer object of B is switched off before the group looks for indicators, so gathering
    // has to include inactive objects.
    b->gameObject()->SetActive(false);
    Ref<MapMarkerGroup> group = GameObject::Create("Group")->AddComponent<MapMarkerGroup>();

    // The list is still empty at this point, and this first call fills it. ShowAll and
    // UpdateMarkers then work on the same two entries.
    group->HideAll();
    EXPECT_EQ(group->indicators.size(), 2u);
    EXPECT_FALSE(Shown(a));
    EXPECT_FALSE(Shown(b));
    group->ShowAll();
    EXPECT_TRUE(Shown(a));
    EXPECT_TRUE(Shown(b));

    group->UpdateMarkers(Vector3(40.0f, 40.0f, 1.0f));
    EXPECT_EQ(a->body->transform()->localScale(), Vector3(40.0f, 40.0f, 1.0f));
    EXPECT_EQ(b->body->transform()->localScale(), Vector3(40.0f, 40.0f, 1.0f));
}

TEST_F(MapMarkerGroupTest, AnAuthoredListIsKeptAndItsEmptyEntriesAreSkipped) {
    Ref<RouteIndicator3D> listed = AddIndicator("Listed");
    Ref<RouteIndicator3D> other = AddIndicator("Other");
    Ref<RouteIndicator3D> gone = AddIndicator("Gone");
    Ref<MapMarkerGroup> group = GameObject::Create("Group")->AddComponent<MapMarkerGroup>();
    group->indicators = {listed, gone};
    // Destroying the object after it was listed leaves an entry in the list whose reference is
    // empty. The calls below must pass over it and still reach the valid one.
    Object::DestroyImmediate(gone->gameObject());

    group->HideAll();
    group->UpdateMarkers(Vector3(3.0f, 3.0f, 1.0f));
    EXPECT_FALSE(Shown(listed));
    EXPECT_TRUE(Shown(other));
    EXPECT_EQ(listed->body->transform()->localScale(), Vector3(3.0f, 3.0f, 1.0f));
    // The unlisted indicator keeps its starting scale and stays visible, because a list that
    // already has entries is not filled up from the scene.
    EXPECT_EQ(other->body->transform()->localScale(), Vector3(1.0f, 1.0f, 1.0f));
    // The destroyed entry is skipped, not removed, so the size is still two.
    EXPECT_EQ(group->indicators.size(), 2u);
}

}  // namespace
}  // namespace longhaul
