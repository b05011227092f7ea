/*
 * Tests the navigation manager's lookups, route lines and recorded search request, and with them
 * the assembly of route points and the objects that mark a route on the map. The manager tests use
 * the shared navigation fixture, whose road consists of tiles with one lane each. The route point
 * tests need no scene: they build a graph in code, take a view of it and hand that to the route
 * computation. Route points run from the goal back to the truck throughout. The marker and
 * indicator tests raise events and read the resulting objects.
 */
#include <gtest/gtest.h>

#include "game/core/SettingsStore.h"
#include "game/traffic/JunctionArea.h"
#include "game/traffic/TrafficManager.h"
#include "game/events/UIEvents.h"
#include "game/screens/MissionsWindow.h"
#include "game/world/RouteComputation.h"
#include "game/world/RouteIndicator3D.h"
#include "game/world/RouteMarker.h"
#include "game/world/WorldManager.h"
#include "support/NavigationFixture.h"
#include "support/RoadGraphBuilder.h"

namespace longhaul::test {
namespace {

using NavigationManagerTest = NavigationTest;

// Ids and indices are the same in these tables: lanes run from 0 to kLanes - 1 and the nodes are 0
// and 1. An id outside gives null, so callers have to check the result.
TEST_F(NavigationManagerTest, LookupsOutsideTheTablesGiveNull) {
    EXPECT_EQ(navigation->GetLane(-1), nullptr);
    EXPECT_EQ(navigation->GetLane(kLanes), nullptr);
    EXPECT_EQ(navigation->GetLane(kLanes - 1)->id, kLanes - 1);
    EXPECT_EQ(navigation->GetNode(2), nullptr);
    EXPECT_EQ(navigation->IndexOfLane(navigation->GetLane(2)), 2);
    EXPECT_EQ(navigation->IndexOfNode(navigation->GetNode(1)), 1);
}

TEST_F(NavigationManagerTest, ASecondManagerDestroysItsObjectAndTheFirstIsFoundAgain) {
    auto second = GameObject::Create("Second")->AddComponent<NavigationManager>();
    Ref<GameObject> secondObject = second->gameObject();
    Frames(1);
    EXPECT_FALSE(secondObject) << "destroyed at its wake";
    // This has to be read before GetInstance, because that call looks for the remaining manager
    // and registers it again.
    EXPECT_FALSE(NavigationManager::HasInstance()) << "its destruction cleared the registration";
    EXPECT_EQ(NavigationManager::GetInstance(), navigation);
    EXPECT_TRUE(NavigationManager::HasInstance());
}

TEST_F(NavigationManagerTest, TheNearestLaneTakesTheFirstOfEqualScoresUnlessTheCurrentLaneTies) {
    // Both lanes touch the seam, so their distances are equal and only the tie rule decides: the
    // current lane if it is one of the two, else the first in the list.
    const std::vector<const LaneRecord*> both{navigation->GetLane(0), navigation->GetLane(1)};
    const Vector3 seam(100.0f, 0.0f, 0.0f);  // lane 0's last point and lane 1's first
    struct Case {
        const LaneRecord* current;
        int expected;
    } cases[] = {{nullptr, 0}, {navigation->GetLane(0), 0}, {navigation->GetLane(1), 1}};
    for (const Case& c : cases) EXPECT_EQ(navigation->FindNearestLane(&both, 1, 1, c.current, seam)->id, c.expected);

    // Destroying a tile takes its NavLane along, while the lane's record stays in the table. Such
    // a record has no points to measure and cannot be chosen.
    Object::DestroyImmediate(tiles[0]);
    Object::DestroyImmediate(tiles[1]);
    EXPECT_EQ(navigation->FindNearestLane(&both, 1, 1, nullptr, seam), nullptr) << "their NavLanes are gone";
    // A null list stands for the whole table, unlike a list whose lanes are all unusable. Lane 2
    // is the nearest one that still has its NavLane.
    EXPECT_EQ(navigation->FindNearestLane(nullptr, 1, 1, nullptr, seam)->id, 2) << "the whole table";
}

TEST_F(NavigationManagerTest, TheNearestTrafficLaneIsChosenAmongTheRegisteredAreasLanes) {
    const Vector3 nearLane0(50.0f, 0.0f, 0.0f);
    EXPECT_EQ(navigation->FindNearestTrafficLane(10, 2, nullptr, nearLane0)->id, 0) << "no traffic manager: every lane";
    auto traffic = GameObject::Create("Traffic")->AddComponent<TrafficManager>();
    Ref<TrafficArea> tile2 = tiles[2]->GetComponent<TrafficArea>();
    Ref<TrafficArea> tile3 = tiles[3]->GetComponent<TrafficArea>();
    // Only tiles 2 and 3 are registered with the traffic manager. The position lies on lane 0, so
    // the answer 2 shows that the search is limited to the registered areas.
    traffic->areasByScene.TryAdd(7, Array<Ref<TrafficArea>>(std::vector<Ref<TrafficArea>>{tile2, tile3}));
    EXPECT_EQ(navigation->FindNearestTrafficLane(10, 2, nullptr, nearLane0)->id, 2);
    EXPECT_EQ(navigation->trafficAreas, (std::vector<Ref<TrafficArea>>{tile2, tile3}));
    // A disabled area is passed over although it stays registered, so lane 3 is next. Once both
    // are disabled nothing is left to collect and the search returns to the whole table.
    tile2->isEnabled = false;
    EXPECT_EQ(navigation->FindNearestTrafficLane(10, 2, nullptr, nearLane0)->id, 3);
    tile3->isEnabled = false;
    EXPECT_EQ(navigation->FindNearestTrafficLane(10, 2, nullptr, nearLane0)->id, 0) << "nothing collected: every lane";
}

TEST_F(NavigationManagerTest, TheNodeLaneByHeadingSkipsLanesWithoutLinksAndFallsBackToTheLaneSpan) {
    RoadGraphNode node;
    // Lane 3 comes first in the list on purpose: if lanes without connections were not skipped, it
    // would be a candidate before the others.
    node.laneIds = {3, 2, 1};  // 3 has no connections
    // A zero end direction has no heading to compare, so the span from the lane's start to its end
    // is used in its place. That makes lane 2 the match for +x, while lane 1 keeps its own
    // direction of +z.
    navigation->GetLane(2)->endDirection = Vector3();  // short: start to end, along +x
    navigation->GetLane(1)->endDirection = Vector3(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(NavigationManager::PickNodeLaneByHeading(&node, Vector3(1.0f, 0.0f, 0.0f)), navigation->GetLane(2));
    EXPECT_EQ(NavigationManager::PickNodeLaneByHeading(&node, Vector3(0.0f, 0.0f, 1.0f)), navigation->GetLane(1));
    node.laneIds = {3};
    EXPECT_EQ(NavigationManager::PickNodeLaneByHeading(&node, Vector3(1.0f, 0.0f, 0.0f)), nullptr);
}

TEST_F(NavigationManagerTest, TheNavigationSettingIsFollowedAtOnceAndHidesOnlyTheDrivingLine) {
    // The two routes have different heights, and both lists are filled by hand together with the
    // ready flag, so the lines can be drawn without a search.
    navigation->routePoints = {Vector3(10, 10, 0), Vector3(0, 10, 0)};
    navigation->mapRoutePoints = {Vector3(10, 50, 0), Vector3(0, 50, 0)};
    navigation->routeReady = true;
    SettingsStore::SetNavigationEnabled(false);
    // The manager's flag follows the setting without a frame in between. The same holds when the
    // setting is turned on again below.
    EXPECT_FALSE(NavigationManager::navigationEnabled);

    NavigationManager::ShowDrivingRouteLine();
    EXPECT_FALSE(drivingLine->enabled());
    EXPECT_EQ(drivingLine->positionCount(), 0);
    NavigationManager::ShowMapRouteLine();
    EXPECT_TRUE(mapLine->enabled());
    EXPECT_EQ(mapLine->positionCount(), 2);
    // While the map line is shown, the driving line's whole object is inactive, not just its
    // renderer.
    EXPECT_FALSE(drivingLine->gameObject()->activeSelf());
    EXPECT_EQ(mapLine->widthMultiplier, navigation->mapLineWidth);

    SettingsStore::SetNavigationEnabled(true);
    EXPECT_TRUE(NavigationManager::navigationEnabled);
    NavigationManager::ShowDrivingRouteLine();
    EXPECT_EQ(drivingLine->positionCount(), 2);
    // A zoom of 100 is expected to give the driving line a width of 10.
    navigation->SetRouteLineZoom(100.0f);
    EXPECT_FLOAT_EQ(drivingLine->widthMultiplier, 10.0f);
}

TEST_F(NavigationManagerTest, LinePositionsAreThePointsInSceneCoordinates) {
    // Route points are absolute, and the world's origin offset is subtracted for drawing: 300 -
    // 100 = 200 and 80 - 50 = 30 for the first point, 20 and -10 for the second.
    GameObject::Create(std::string(WorldManager::kObjectName))->AddComponent<WorldManager>()->originOffset =
        Vector3(100.0f, 0.0f, 50.0f);
    navigation->routePoints = {Vector3(300, 10, 80), Vector3(120, 10, 40)};
    navigation->BuildRouteLine();
    EXPECT_EQ(drivingLine->GetPositions(), (std::vector<Vector3>{{200, 10, 30}, {20, 10, -10}}));
}

TEST_F(NavigationManagerTest, TheRecordedRequestIsKeptWithoutAManager) {
    Object::DestroyImmediate(navigation->gameObject());
    // The request is static and outlives the manager. The start, the goal and the two distances
    // all have different values, so a mix-up between them would show. No search may be marked as
    // running, since nobody would end it.
    NavigationManager::StartRouteSearch(1, nullptr, true, Vector3(1, 2, 3), Vector3(4, 5, 6), 40.0f, 50.0f);
    ASSERT_TRUE(NavigationManager::lastRequest);
    EXPECT_EQ(NavigationManager::lastRequest->mode, 1);
    EXPECT_TRUE(NavigationManager::lastRequest->force);
    EXPECT_EQ(NavigationManager::lastRequest->start, Vector3(1, 2, 3));
    EXPECT_EQ(NavigationManager::lastRequest->goal, Vector3(4, 5, 6));
    EXPECT_EQ(NavigationManager::lastRequest->pointSpacing, 40.0f);
    EXPECT_EQ(NavigationManager::lastRequest->arrivalDistance, 50.0f);
    EXPECT_FALSE(NavigationManager::searchRunning.load());
}

// Route point assembly on a graph view made in code.
class RoutePointsTest : public ::testing::Test {
protected:
    static std::vector<Vector3> Along(float from, float to, float step) {
        std::vector<Vector3> points;
        // The tolerance keeps the end point despite rounding in the repeated addition.
        for (float x = from; x <= to + 1e-3f; x += step) points.emplace_back(x, 0.0f, 0.0f);
        return points;
    }
    // Runs the point assembly alone, without a path search, so the result depends on the start
    // lane, the start and the goal. The view is taken anew on each call, after the test has
    // changed the graph. The output object is reused, which requires the assembly to replace the
    // points of an earlier call.
    void Build(const LaneRecord* startLane, const Vector3& start, const Vector3& goal) {
        view = graph.View();
        request.goal = goal;
        request.pointSpacing = 10.0f;
        RouteComputation(view, context).BuildRoutePoints(request, startLane, start, out);
    }
    static std::vector<float> Xs(const std::vector<Vector3>& points) {
        std::vector<float> xs;
        for (const Vector3& p : points) xs.push_back(p.x);
        return xs;
    }

    RoadGraphBuilder graph;
    RoadGraphView view;
    LaneSearchContext context;
    RouteRequest request;
    RouteOutcome out;
};

TEST_F(RoutePointsTest, PointsCloserThanAboutFourMetresAreDroppedFromTheRoadLineOnly) {
    // The start and the goal are 3 m apart along x. The road line keeps just the goal, the map
    // line keeps both, and each line gets its own height in place of the goal's y of 10.
    Build(nullptr, Vector3(3.0f, 0.0f, 0.0f), Vector3(0.0f, 10.0f, 0.0f));
    EXPECT_EQ(Xs(out.routePoints), (std::vector<float>{0.0f}));
    EXPECT_EQ(Xs(out.mapRoutePoints), (std::vector<float>{0.0f, 3.0f}));
    EXPECT_EQ(out.routePoints[0].y, request.routeLineHeight);
    EXPECT_EQ(out.mapRoutePoints[0].y, request.mapLineHeight);
    // The length is counted in gaps between points, so a single point gives zero.
    EXPECT_EQ(out.routeLength, 0.0f);
}

TEST_F(RoutePointsTest, WithoutAPathTheStartLaneRunsFromNearTheGoalBackToTheTruck) {
    const int lane = graph.AddLane();
    graph.SetPoints(lane, Along(0.0f, 100.0f, 10.0f));
    Build(graph.Lane(lane), Vector3(12.0f, 0.0f, 0.0f), Vector3(75.0f, 10.0f, 0.0f));
    // The goal at 75 comes first, then the lane's points from 70 down to 20, and the truck at 12
    // last. The lane's points at 80 and beyond and those at 10 and 0 lie outside this stretch and
    // are left out.
    EXPECT_EQ(Xs(out.routePoints), (std::vector<float>{75, 70, 60, 50, 40, 30, 20, 12}));
    EXPECT_EQ(Xs(out.mapRoutePoints), (std::vector<float>{75, 12}));
    // The length is the point spacing times the number of gaps: 8 points have 7 gaps, which gives
    // 70 m, although the straight distance is 63 m.
    EXPECT_FLOAT_EQ(out.routeLength, 10.0f * 7.0f);

    // Without points for the start lane just the two ends of the route remain, and the assembly
    // must not read through the null pointer.
    graph.states[size_t(lane)].points = nullptr;  // the start lane without its NavLane
    Build(graph.Lane(lane), Vector3(12.0f, 0.0f, 0.0f), Vector3(75.0f, 10.0f, 0.0f));
    EXPECT_EQ(Xs(out.routePoints), (std::vector<float>{75, 12}));
}

TEST_F(RoutePointsTest, ALaneWithoutItsNavLaneAddsOnlyItsNodePosition) {
    // Road 0 (0..100 m) -> junction lane 1 of node 1 at x = 150, without a NavLane -> road 2 (200..300 m).
    graph.AddLane(Vector3(0, 0, 0));
    graph.AddLane(Vector3(100, 0, 0), 1);
    graph.AddLane(Vector3(200, 0, 0));
    graph.SetPoints(0, Along(0.0f, 100.0f, 10.0f));
    graph.SetPoints(2, Along(200.0f, 300.0f, 10.0f));
    // Lane 0 is left at its point 10, the last of its 11 points, and lane 1 is entered at 0. Lane
    // 1 has no points, so its own connection carries the exit index -1.
    graph.Connect(0, 1, 10, 0);
    graph.Connect(1, 2, -1, 0);
    graph.AddNode(Vector3(0, 0, 0), {0});
    graph.AddNode(Vector3(150, 0, 0), {});
    graph.AddNode(Vector3(300, 0, 0), {2});
    view = graph.View();
    RouteRequest route;
    route.start = Vector3(5, 0, 0);
    route.goal = Vector3(295, 10, 0);
    route.pointSpacing = 10.0f;
    RouteComputation(view, context).Compute(route, out);
    // The path holds one step for each lane entered after the start: the junction lane and road 2.
    ASSERT_EQ(out.path.size(), 2u);
    std::vector<float> between;
    // The open interval leaves out the end points of both roads, so whatever remains was added for
    // the junction lane.
    for (float x : Xs(out.routePoints))
        if (x > 100.0f && x < 200.0f) between.push_back(x);
    EXPECT_EQ(between, (std::vector<float>{150.0f}));
    EXPECT_EQ(out.routePoints.front().x, 295.0f);
    EXPECT_EQ(out.routePoints.back().x, 5.0f);
    EXPECT_FLOAT_EQ(out.routeLength, 10.0f * float(out.routePoints.size() - 1));
    // The entry lane is the first one after the start lane, here the junction lane, even though it
    // has no points of its own.
    EXPECT_EQ(out.routeEntryLaneId, 1);
}

class RouteMarkerTest : public GameTest {
protected:
    // The event hubs are created before the marker, because the test clears the job through
    // GameEvents and expects the marker to react.
    void SetUp() override {
        GameTest::SetUp();
        AddHubs();
        marker = GameObject::Create("End")->AddComponent<RouteEndMarker>();
        marker->icon = GameObject::Create("Icon");
    }
    Ref<RouteEndMarker> marker;
};

TEST_F(RouteMarkerTest, TheMarkerStandsAtItsHeightAndShowsAgainAfterHiding) {
    EXPECT_EQ(RouteEndMarker::GetInstance(), marker);
    EXPECT_EQ(marker->height, 310.0f);
    // The given y is ignored, whether it is below, at or above the ground: x and z are taken over
    // and the marker stays at its fixed height of 310.
    for (float y : {-40.0f, 0.0f, 900.0f}) {
        marker->SetPosition(Vector3(5.0f, y, 7.0f));
        EXPECT_EQ(marker->transform()->position(), Vector3(5.0f, 310.0f, 7.0f));
    }
    // The marker's own object is switched off from outside and the icon through Hide. Show has to
    // switch both on again, since an active icon alone would not bring back the marker's object.
    marker->gameObject()->SetActive(false);
    marker->Hide();
    marker->Show();
    EXPECT_TRUE(marker->icon->activeSelf());
    EXPECT_TRUE(marker->gameObject()->activeSelf());
    // Heading and scale are applied to the icon. The heading turns it about its local z axis, so
    // 90 degrees appears in the z angle.
    marker->SetHeading(90.0f);
    marker->SetScale(Vector3(2, 2, 2));
    EXPECT_EQ(marker->icon->transform()->localScale(), Vector3(2, 2, 2));
    EXPECT_NEAR(marker->icon->transform()->localEulerAngles().z, 90.0f, 1e-3f);
    GameEvents::GetInstance()->RaiseOnJobCleared();
    EXPECT_FALSE(marker->icon->activeSelf()) << "a cleared job hides the icon";
}

// The table has nodes 0 and 1. Id 1 is linked in both directions, while 2, one past the end, and
// -1 leave the area without a node.
TEST_F(NavigationManagerTest, AJunctionAreaLinksTheNodeOfItsId) {
    struct Case {
        int id;
        bool linked;
    } cases[] = {{1, true}, {2, false}, {-1, false}};
    for (const Case& c : cases) {
        auto area = LaneNetworkBuilder::AddArea<JunctionArea>("Junction");
        area->graphNodeId = c.id;
        area->LinkGraphNode();
        EXPECT_EQ(bool(area->graphNode), c.linked) << c.id;
        if (c.linked) {
            // The area must point to the table's own entry and not to a copy, so that both sides
            // see the same node.
            EXPECT_EQ(area->graphNode.get(), navigation->GetNode(c.id));
            EXPECT_EQ(navigation->GetNode(c.id)->area, area);
        }
    }
}

}  // namespace
}  // namespace longhaul::test

namespace longhaul::test {
namespace {

// Sets up an indicator with two sprites, a body and the marker object it belongs to, plus a second
// object that stands for a foreign marker. The indicator compares the object carried by an event
// with its own marker, and shows either the selected or the resting look.
class RouteIndicatorTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        GameObject::Create("UIEvents")->AddComponent<UIEvents>();
        marker = GameObject::Create("Marker");
        other = GameObject::Create("Other");
        indicator = GameObject::Create("Indicator")->AddComponent<RouteIndicator3D>();
        indicator->marker = marker;
        indicator->body = GameObject::Create("Body");
        // The resting position differs from the selected one in all three coordinates. It must be
        // set before the first frame below, because that is when the indicator remembers where to
        // return to.
        indicator->body->transform()->SetLocalPosition(Vector3(1, 2, 3));
        indicator->mainSprite = GameObject::Create("Main")->AddComponent<SpriteRenderer>();
        indicator->backSprite = GameObject::Create("Back")->AddComponent<SpriteRenderer>();
        indicator->selectedPosition = Vector3(0, 9, 0);
        Frames(1);  // start: normal colours, the rest position
    }
    void ExpectAtRest() {
        EXPECT_EQ(indicator->mainSprite->color, indicator->normalColour);
        EXPECT_EQ(indicator->backSprite->color, indicator->normalBackColour);
        EXPECT_EQ(indicator->body->transform()->localPosition(), Vector3(1, 2, 3));
        EXPECT_FALSE(indicator->selected);
    }

    Ref<GameObject> marker, other;
    Ref<RouteIndicator3D> indicator;
};

TEST_F(RouteIndicatorTest, ItsMarkerLightsAndLiftsItAndAnyOtherEventRestoresIt) {
    ExpectAtRest();
    // The event carries the object as a plain Object reference, and the match is by identity: the
    // same event with the other object restores the resting look.
    UIEvents::GetInstance()->RaiseOnMapMarkerShown(Ref<Object>(marker));
    EXPECT_EQ(indicator->mainSprite->color, indicator->highlightColour);
    EXPECT_EQ(indicator->backSprite->color, indicator->highlightBackColour);
    EXPECT_EQ(indicator->body->transform()->localPosition(), Vector3(0, 9, 0));
    EXPECT_EQ(indicator->body->transform()->localScale(), indicator->selectedScale);
    EXPECT_TRUE(indicator->selected);

    UIEvents::GetInstance()->RaiseOnMapMarkerShown(Ref<Object>(other));
    ExpectAtRest();
    // Opening the missions window for the marker selects the indicator just as the map event does.
    // The change event that follows carries no object and clears the selection.
    MissionsWindow::RaiseOnOpened(Ref<Object>(marker));
    EXPECT_TRUE(indicator->selected);
    UIEvents::GetInstance()->RaiseOnMapMarkerChanged();
    ExpectAtRest();
}

}  // namespace
}  // namespace longhaul::test
