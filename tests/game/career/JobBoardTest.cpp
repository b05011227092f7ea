/*
 * Checks how the job board lists the offers of a city, turns positions and map taps into city
 * indexes, and drives the route markers. The listing tests place offers in the delivery points by
 * hand, ask the board for a city by index and compare the jobs it returns; city 0 holds the depot,
 * city 1 the two yards. The current profile is read from the manager, so a test changes career by
 * replacing it there. The map tests first build a camera and marker boxes, because a tap becomes a
 * city through the MapController's camera and the physics scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "support/GameFixture.h"
#include "game/career/GameServices.h"
#include "game/career/JobBoard.h"
#include "game/screens/MapController.h"
#include "game/ui/TutorialManager.h"
#include "game/world/RouteMarker.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderTexture.h"

namespace longhaul::test {
namespace {

// Builds on the points, cargoes and profile of the base fixture, but leaves it to each test to
// decide which offers exist.
class JobBoardTest : public JobsTest {
protected:
    void SetUp() override {
        JobsTest::SetUp();
        // A listing refreshes its city first, so with a target above 0 the points would add random
        // offers to those a test has placed, and exact sizes and positions could not be expected.
        for (const auto& point : {depot, yardNear, yardFar}) point->targetOfferCount = 0;
    }

    // Bound while the fixture object is constructed, before SetUp runs, so the board must be
    // obtainable without anything SetUp creates.
    JobBoard& board = GameServices::GetJobBoard();
};

TEST_F(JobBoardTest, ACityListsTutorialThenTakeableThenLockedOffers) {
    // Routes locked, so the tutorial job is offered at the depot.
    GameObject::Create("Tutorials")->AddComponent<TutorialManager>();
    AuthorTutorialJob();
    auto locked = MakeOffer(depot, yardNear, fuel);
    auto takeable = MakeOffer(depot, yardFar, timber);
    // The locked offer stands first, so the expected order cannot come from the order of this
    // list. The tutorial job is not in it: it arrives through the refresh that the listing runs,
    // which is why three jobs come back.
    depot->offers = {locked, takeable};

    auto jobs = board.GetJobsForCity(0);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_TRUE(jobs[0]->isTutorial);
    EXPECT_EQ(jobs[1], takeable);
    EXPECT_EQ(jobs[2], locked);
}

TEST_F(JobBoardTest, OffersMadeForAnotherCareerAreNotListed) {
    auto mine = MakeOffer(yardNear, depot, timber);
    auto theirs = MakeOffer(yardNear, yardFar, timber, kProfileB);
    auto theirsToo = MakeOffer(yardFar, depot, groceries, kProfileB);
    // The other career's offer comes before the own one, and a second one lies at the city's other
    // point, so the filter has to work across both lists.
    yardNear->offers = {theirs, mine};
    yardFar->offers = {theirsToo};
    auto second = std::make_shared<PlayerProfile>();
    second->SetId(kProfileB);
    second->GetStats()->clock = kClock;

    struct Case {
        std::shared_ptr<PlayerProfile> current;
        std::vector<std::shared_ptr<DeliveryJob>> listed, hidden;
    };
    const Case cases[] = {{profile, {mine}, {theirs, theirsToo}}, {second, {theirs, theirsToo}, {mine}}};
    for (const Case& c : cases) {
        // The board takes no profile argument; it filters by whichever profile the manager holds
        // at the time of the call.
        manager->profile = c.current;
        auto jobs = board.GetJobsForCity(1);
        for (const auto& job : jobs) EXPECT_EQ(job->profileId, c.current->GetId());
        for (const auto& job : c.listed) EXPECT_NE(std::find(jobs.begin(), jobs.end(), job), jobs.end()) << c.current->GetId();
        for (const auto& job : c.hidden) EXPECT_EQ(std::find(jobs.begin(), jobs.end(), job), jobs.end()) << c.current->GetId();
    }
}

TEST_F(JobBoardTest, ListingRefreshesTheCityFirst) {
    yardNear->targetOfferCount = 2;
    auto jobs = board.GetJobsForCity(1);
    // The list covers both points of the city. The near yard starts empty and is filled to its
    // target of 2 by the call itself, while the far yard keeps a target of 0.
    EXPECT_EQ(jobs.size(), yardNear->offers.size() + yardFar->offers.size());
    EXPECT_EQ(CountOwn(*yardNear, kProfileA), 2);
    EXPECT_TRUE(depot->offers.empty());
}

TEST_F(JobBoardTest, ACityOutsideTheListIsRefusedWithoutTouchingOffers) {
    // With two cities the valid indexes are 0 and 1, so these are the nearest values on either
    // side. Unlike the registry's refresh, the board does not take -1 to mean all cities.
    for (int index : {-1, 2}) {
        EXPECT_THROW(board.GetJobsForCity(index), std::out_of_range) << index;
    }
    EXPECT_TRUE(depot->offers.empty());
    EXPECT_TRUE(yardNear->offers.empty());
}

TEST_F(JobBoardTest, NothingIsListedWithoutAProfile) {
    manager->profile = nullptr;
    // A missing profile gives an empty list and an error in the log, not an exception.
    EXPECT_TRUE(board.GetJobsForCity(0).empty());
    EXPECT_GT(CountLog(LogType::Error, "no current profile"), 0);
}

// The map: a camera 100 m above the origin looking straight down on a 200 x 200 picture, and
// marker objects with a box on the map-marker layer.
class JobBoardMapTest : public JobBoardTest {
protected:
    static constexpr int kMapLayer = 15;

    void SetUp() override {
        JobBoardTest::SetUp();
        // Taps are matched by layer name, so the name has to be given to the layer number the
        // boxes use before a marker can be hit.
        LayerMask::SetLayerName(kMapLayer, std::string(CityMapMarker::kMarkerLayer));
        Ref<GameObject> map = GameObject::Create("Map");
        camera = GameObject::Create("MapCamera")->AddComponent<Camera>();
        // The texture gives the camera its pixel size of 200 x 200, which Screen uses to turn
        // viewport fractions into pixels.
        camera->targetTexture = Object::Create<RenderTexture>(200, 200, 24);
        camera->transform()->SetPosition(Vector3(0.0f, 100.0f, 0.0f));
        camera->transform()->SetEulerAngles(Vector3(90.0f, 0.0f, 0.0f));
        // The board reaches the camera through the MapController instance; the tap test destroys
        // this object to take the camera away.
        map->AddComponent<MapController>()->mapCamera = camera;
    }

    // A marker object at (x, 0, z); its box is a child of it.
    Ref<GameObject> Marker(const Ref<CityLocation>& city, float x, float z, int layer = kMapLayer) {
        // The collider sits on the child and the CityMapMarker on the parent, so a hit has to be
        // followed up the hierarchy to find the city. A null city leaves the marker component out.
        Ref<GameObject> object = GameObject::Create("Marker");
        object->transform()->SetPosition(Vector3(x, 0.0f, z));
        if (city) object->AddComponent<CityMapMarker>()->cityLocation = city;
        Ref<GameObject> box = GameObject::Create("Box");
        box->SetLayer(layer);
        // With false the box keeps its local position of zero and so moves onto the marker;
        // keeping its world position would leave it at the origin.
        box->transform()->SetParent(object->transform(), false);
        box->AddComponent<BoxCollider>()->SetSize(Vector3(4.0f, 4.0f, 4.0f));
        return object;
    }

    // The screen point over the world point (x, 0, z).
    Vector3 Screen(float x, float z) const {
        // Viewport coordinates run from 0 to 1 across the picture, so the centre, 0.5, becomes
        // pixel 100.
        const Vector3 v = camera->WorldToViewportPoint(Vector3(x, 0.0f, z));
        return Vector3(v.x * camera->pixelWidth(), v.y * camera->pixelHeight(), 0.0f);
    }
    int Tap(float x, float z) const {
        // The markers have just been moved through their transforms; the physics scene must take
        // over those positions before it is queried, or the tap could be tested against old ones.
        Physics::SyncTransforms();
        const Vector3 p = Screen(x, z);
        return board.HandleMapTap(p.x, p.y);
    }

    Ref<Camera> camera;
};

TEST_F(JobBoardMapTest, TheNearestCityIsTheCityOfTheNearestMapMarker) {
    EXPECT_EQ(JobBoard::FindNearestLocation(0.0f, 0.0f, 0.0f), 0) << "no markers";
    Marker(north, 0.0f, 30.0f);
    Marker(south, 0.0f, -30.0f);
    // From z = -10 the south marker is 20 away and the north one 40, so index 1 wins; from z = 10
    // it is the reverse.
    EXPECT_EQ(JobBoard::FindNearestLocation(0.0f, 0.0f, -10.0f), 1);
    EXPECT_EQ(JobBoard::FindNearestLocation(0.0f, 0.0f, 10.0f), 0);
    // A city the registry does not list counts as no match.
    Marker(ScriptableObject::CreateInstance<CityLocation>(), 0.0f, -12.0f);
    // The unlisted city's marker is only 2 away and is therefore the nearest. The result falls
    // back to 0, as with no markers, and does not move on to the south marker 20 away.
    EXPECT_EQ(JobBoard::FindNearestLocation(0.0f, 0.0f, -10.0f), 0);
}

TEST_F(JobBoardMapTest, AMapTapGivesTheCityOfTheMarkerUnderIt) {
    Marker(north, 20.0f, 0.0f);
    Marker(south, -20.0f, 0.0f);
    Marker(nullptr, 0.0f, 20.0f);                        // a box without a city marker
    Marker(south, 0.0f, -20.0f, /*layer=*/0);             // a marker off the map-marker layer
    struct Case {
        const char* what;
        float x, z;
        int index;
    } const cases[] = {
        {"the north marker", 20.0f, 0.0f, 0},
        {"the south marker's box edge", -21.5f, 1.5f, 1},
        {"open ground", 0.0f, 0.0f, -1},
        {"a collider without a marker", 0.0f, 20.0f, -1},
        {"a marker on another layer", 0.0f, -20.0f, -1},
    };
    // The boxes are 4 wide, so the south one spans x from -22 to -18 and z from -2 to 2, and the
    // tap at (-21.5, 1.5) still hits it. A miss is -1 here, whereas the nearest-city lookup
    // answers 0.
    for (const Case& c : cases) EXPECT_EQ(Tap(c.x, c.z), c.index) << c.what;
    Object::DestroyImmediate(MapController::GetInstance()->gameObject());
    EXPECT_EQ(Tap(20.0f, 0.0f), -1) << "no map camera";
}

TEST_F(JobBoardTest, RouteMarkersArePlacedWithoutShowingAndShownOrHiddenTogether) {
    Ref<RouteStartMarker> start = GameObject::Create("RouteStart")->AddComponent<RouteStartMarker>();
    Ref<RouteEndMarker> end = GameObject::Create("RouteEnd")->AddComponent<RouteEndMarker>();
    for (const Ref<RouteMarker>& marker : std::initializer_list<Ref<RouteMarker>>{start, end}) {
        marker->icon = GameObject::Create("Icon");
        // Hidden at the start, so that a placement which also showed the markers would be noticed.
        marker->icon->SetActive(false);
    }
    auto job = MakeOffer(depot, yardNear, timber);
    // The start marker goes to the job's pickup and the end marker to its destination. Neither is
    // passed in, so the markers must exist before the call.
    board.PlaceRouteMarkers(job);
    // At the markers' own height over the points.
    EXPECT_EQ(start->transform()->position(), Vector3(depot->markerPosition.x, start->height, depot->markerPosition.z));
    EXPECT_EQ(end->transform()->position(), Vector3(yardNear->markerPosition.x, end->height, yardNear->markerPosition.z));
    EXPECT_FALSE(start->icon->activeSelf());
    EXPECT_FALSE(end->icon->activeSelf());
    JobMarkers::ShowJobMarkers(true);
    EXPECT_TRUE(start->icon->activeSelf());
    EXPECT_TRUE(end->icon->activeSelf());
    JobMarkers::ShowJobMarkers(false);
    EXPECT_FALSE(start->icon->activeSelf());
    EXPECT_FALSE(end->icon->activeSelf());
}

}  // namespace
}  // namespace longhaul::test
