/*
 * Checks the registry's lookups and its refresh of job offers. Cities are found by distance or
 * identity and reported as an index into the registry's list, with -1 for no match; road distances
 * answer 0 instead. The refresh takes such an index, or -1 for all cities, and fills the offers of
 * the points concerned. Whether it also offers the tutorial job depends on the hints the profile
 * has seen and on the tutorial manager being enabled.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/GameFixture.h"
#include "game/career/ShownHintsRecord.h"
#include "game/ui/TutorialManager.h"

namespace longhaul::test {
namespace {

using LocationRegistryTest = JobsTest;

TEST_F(LocationRegistryTest, TheNearestLiveCityWinsAndTiesGoToTheFirstListed) {
    auto west = MakeCity("West", {}, Vector3(-300.0f, 0.0f, 0.0f));
    auto east = MakeCity("East", {}, Vector3(300.0f, 0.0f, 0.0f));
    auto gone = MakeCity("Gone", {}, Vector3(10.0f, 0.0f, 0.0f));
    registry->locations = {gone, {}, west, east, north};
    // Destroyed after being listed, so a dead reference stays at index 0, with an empty one at 1.
    // Both still count in the indexes, which is why west is 2 and east 3.
    Object::DestroyImmediate(gone);
    struct Case {
        Vector3 point;
        int expected;
    };
    const Case cases[] = {
        {Vector3(0.0f, 0.0f, 0.0f), 2},          // west and east tie: the earlier one
        {Vector3(0.001f, 0.0f, 0.0f), 3},        // a hair nearer east
        {Vector3(10.0f, 0.0f, 0.0f), 3},         // the destroyed city is skipped
        {Vector3(0.0f, 900.0f, 4999.0f), 4},     // heights count too
        {Vector3(-1.0e6f, 0.0f, 0.0f), 2},
    };
    // At x = 10, right on the destroyed city, west is 310 away and east 290, so the answer is 3.
    for (const Case& c : cases) {
        EXPECT_EQ(registry->FindNearestLocationIndex(c.point), c.expected) << c.point.x << " " << c.point.z;
        EXPECT_EQ(registry->FindNearestLocation(c.point), registry->locations[static_cast<size_t>(c.expected)]);
    }

    registry->locations = {gone, {}};
    EXPECT_EQ(registry->FindNearestLocationIndex(Vector3()), -1);
    EXPECT_FALSE(registry->FindNearestLocation(Vector3()));
}

TEST_F(LocationRegistryTest, LocationsAndDistancesAreLookedUpByIdentity) {
    EXPECT_EQ(registry->IndexOfLocation(south), 1);
    EXPECT_EQ(registry->IndexOfLocation(MakeCity("Elsewhere", {}, Vector3())), -1);
    registry->locations.push_back({});
    // The list now contains an empty entry, but looking up an empty city must still not find it.
    EXPECT_EQ(registry->IndexOfLocation({}), -1);

    EXPECT_FLOAT_EQ(registry->FindDistance(depot, yardFar), static_cast<float>(kMetres2000));
    EXPECT_FLOAT_EQ(registry->FindDistance(yardFar, depot), static_cast<float>(kMetres2000));
    // The last entry is the one for the two yards; without it their distance is 0.
    registry->distances.pop_back();
    EXPECT_FLOAT_EQ(registry->FindDistance(yardNear, yardFar), 0.0f);
    EXPECT_FLOAT_EQ(registry->FindDistance({}, {}), 0.0f);
}

TEST_F(LocationRegistryTest, RefreshingGeneratesTheOffersOfOneCityOrOfAll) {
    for (const auto& point : {depot, yardNear, yardFar}) point->targetOfferCount = 1;
    registry->RefreshAllJobs(1);
    EXPECT_TRUE(depot->offers.empty());
    EXPECT_EQ(CountOwn(*yardNear, kProfileA), 1);
    EXPECT_EQ(CountOwn(*yardFar, kProfileA), 1);

    registry->RefreshAllJobs(-1);
    // The yards already had their offer from the first refresh and stay at 1: generation fills up
    // to the target and does not add to it.
    for (const auto& point : {depot, yardNear, yardFar}) EXPECT_EQ(CountOwn(*point, kProfileA), 1) << point->name();

    EXPECT_THROW(registry->RefreshAllJobs(2), std::out_of_range);
    // Only -1 stands for all cities; other negative values are out of range.
    EXPECT_THROW(registry->RefreshAllJobs(-2), std::out_of_range);
}

TEST_F(LocationRegistryTest, TheTutorialJobIsOfferedWhileTheRoutesAreLocked) {
    AuthorTutorialJob();
    depot->targetOfferCount = 0;
    // Names the page that unlocks the routes; the tutorial job is offered until the profile has
    // seen it.
    manager->config.tutorialPages = {"routes_explained"};
    auto tutorials = GameObject::Create("Tutorials")->AddComponent<TutorialManager>();

    registry->RefreshAllJobs(-1);
    EXPECT_TRUE(depot->HasTutorialOffer()) << "no unlocking page shown";

    profile->GetShownHints()->pageIds.push_back("routes_explained");
    registry->RefreshAllJobs(-1);
    EXPECT_FALSE(depot->HasTutorialOffer()) << "unlocking page shown";

    profile->GetShownHints()->pageIds.clear();
    registry->RefreshAllJobs(0);
    ASSERT_TRUE(depot->HasTutorialOffer());
    // The page is still unseen here, so the switched-off manager alone ends the offer, and the
    // refresh removes the one already listed.
    tutorials->SetEnabled(false);
    registry->RefreshAllJobs(0);
    EXPECT_FALSE(depot->HasTutorialOffer()) << "tutorials switched off";
}

}  // namespace
}  // namespace longhaul::test
