/*
 * Checks how delivery points make, keep and drop job offers. Most tests set the registry's
 * distances, the depot's supplied cargo and its target count, call a generator and then inspect
 * the depot's offer list. Offers of all profiles share that list, while targets are counted for
 * the current profile, so the tests switch careers through the manager. Random values are checked
 * by sampling and comparing the extremes with fixed bounds. The remaining tests cover the tutorial
 * job copied from the registry, the clean-up done by a save, and the second names of the same
 * fields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "support/GameFixture.h"
#include "game/career/SaveStore.h"
#include "game/save/SaveTypeRegistry.h"

namespace longhaul::test {
namespace {

using JobOffersTest = JobsTest;

TEST_F(JobOffersTest, OffersCarryThePayDeadlineAndExpiryOfTheirDistance) {
    struct Case {
        int metres;
        int distance;
        int travel;
        int bonus;
    };
    // Travel time grows by about 0.451 per distance unit: 1000 gives 451 and 3000 gives 1353. The
    // bonus of 90 is present at 2000 and gone at 3000.
    const Case cases[] = {
        {kMetres1000, 1000, 451, 90},
        {kMetres2000, 2000, 902, 90},
        {kMetres3000, 3000, 1353, 0},
        {kMetres1000 - 1, 999, 450, 90},  // metres are truncated to whole distance units
    };
    // Only the near yard accepts the depot's cargo, so every offer goes there.
    depotKind->suppliedCargo = {timber};
    registry->deliveryPoints = {depot, yardNear};
    // The spare time has 120 possible values and the expiry 60. If the values are equally likely,
    // the chance of missing one given end of the spare time in 3000 draws is about 1 in 10^11, so
    // exact extremes can be expected.
    constexpr int kSamples = 3000;
    for (const Case& c : cases) {
        // One entry replaces the whole table, written from yard to depot although the job runs the
        // other way; the lookup accepts either order.
        registry->distances = {{yardNear, depot, c.metres}};
        int minSpare = INT_MAX, maxSpare = INT_MIN, minExpiry = INT_MAX, maxExpiry = INT_MIN;
        int minPay = INT_MAX, maxPay = INT_MIN;
        for (int i = 0; i < kSamples; ++i) {
            auto job = depot->GenerateRandomOffer();
            ASSERT_TRUE(job) << c.metres;
            ASSERT_EQ(job->distance, c.distance) << c.metres;
            EXPECT_EQ(job->pickup, depot);
            EXPECT_EQ(job->destination, yardNear);
            EXPECT_EQ(job->profileId, kProfileA);
            // Taking off the known parts leaves the random spare time, which must cover exactly 60
            // to 179.
            const int spare = job->deadline - Now() - c.travel - c.bonus;
            minSpare = std::min(minSpare, spare);
            maxSpare = std::max(maxSpare, spare);
            minExpiry = std::min(minExpiry, job->offerExpiry - Now());
            maxExpiry = std::max(maxExpiry, job->offerExpiry - Now());
            minPay = std::min(minPay, job->pay);
            maxPay = std::max(maxPay, job->pay);
        }
        EXPECT_EQ(minSpare, 60) << c.metres;
        EXPECT_EQ(maxSpare, 179) << c.metres;
        EXPECT_EQ(minExpiry, 1230) << c.metres;
        EXPECT_EQ(maxExpiry, 1289) << c.metres;
        // (distance + 1) x rate 2 x a factor from 1 to 1.03.
        EXPECT_GE(minPay, (c.distance + 1) * 2) << c.metres;
        // For distance 1000 the lowest pay is 1001 x 2 = 2002 and the highest 1001 x 2.06 =
        // 2062.06, cut to 2062.
        EXPECT_LE(maxPay, static_cast<int>(static_cast<float>(c.distance + 1) * (2.0f * 1.03f))) << c.metres;
        // The spread has to exceed one percent of the base, 20 for a base of 2002, so a fixed
        // factor would fail here.
        EXPECT_GT(maxPay - minPay, (c.distance + 1) * 2 / 100) << c.metres;
    }
}

TEST_F(JobOffersTest, RoadDistancesReadEitherOrderAndTheLastEntryWins) {
    // Depot and near yard are listed twice, in opposite orders and with different lengths, so that
    // the first and the last match can be told apart.
    registry->distances = {{depot, yardNear, kMetres2000}, {yardFar, yardNear, kMetres3000}, {yardNear, depot, kMetres1000}};
    EXPECT_EQ(DeliveryPoint::GetRoadDistance(depot, yardNear), 1000);
    EXPECT_EQ(DeliveryPoint::GetRoadDistance(yardNear, depot), 1000);
    EXPECT_EQ(DeliveryPoint::GetRoadDistance(yardNear, yardFar), 3000);
    // A pair without an entry has distance 0, and so has a pair with an empty point.
    EXPECT_EQ(DeliveryPoint::GetRoadDistance(depot, yardFar), 0);
    EXPECT_EQ(DeliveryPoint::GetRoadDistance(depot, Ref<DeliveryPoint>()), 0);
    // The unscaled lookup takes the first entry.
    EXPECT_FLOAT_EQ(registry->FindDistance(yardNear, depot), static_cast<float>(kMetres2000));
}

TEST_F(JobOffersTest, GenerationFillsUpToTheTargetWithinTheCap) {
    struct Case {
        const char* what;
        int target;
        int lockedOffers;  // taken offers of the profile already in the list
        int expected;
    };
    const Case cases[] = {
        {"below the cap", 2, 0, 2},
        {"capped at supplied cargo + 1", 4, 0, 3},
        {"all offers locked: one takeable job is forced in", 4, 3, 4},
    };
    // Two supplied cargoes make the cap 3 offers, so a target of 2 is reached and a target of 4 is
    // not.
    depotKind->suppliedCargo = {timber, groceries};
    for (const Case& c : cases) {
        depot->ClearOffers();
        depot->targetOfferCount = c.target;
        // Fuel needs a skill the profile lacks, so these offers are locked. Three of them already
        // fill the cap of 3, yet generation adds a takeable one beyond it, which gives 4.
        for (int i = 0; i < c.lockedOffers; ++i) depot->offers.push_back(MakeOffer(depot, yardNear, fuel));
        depot->GenerateJobs(false);
        EXPECT_EQ(CountOwn(*depot, kProfileA), c.expected) << c.what;
        const bool takeable = std::any_of(depot->offers.begin(), depot->offers.end(),
                                          [](const auto& offer) { return !offer->IsLocked(); });
        EXPECT_TRUE(takeable) << c.what;
        for (const auto& offer : depot->offers) {
            EXPECT_EQ(offer->pickup, depot) << c.what;
            // A point never offers a job to itself, whichever way the offer was made.
            EXPECT_NE(offer->destination, depot) << c.what;
        }
    }
}

TEST_F(JobOffersTest, NoOfferIsForcedWhenNothingCanBeTaken) {
    depotKind->suppliedCargo = {fuel};  // needs a skill the profile lacks
    depot->targetOfferCount = 1;
    depot->GenerateJobs(false);
    ASSERT_EQ(depot->offers.size(), 1u);
    EXPECT_TRUE(depot->offers.front()->IsLocked());
    // The generator of takeable offers returns null when the supplied cargo is all locked, so a
    // caller must check before adding the result.
    EXPECT_EQ(depot->GenerateAvailableOffer(), nullptr);
}

TEST_F(JobOffersTest, LongJobsAreOnlyForcedWithinTheThreshold) {
    // The far yard (2000) is beyond the threshold, the near one (1000) within it.
    manager->longDistanceThreshold = 1500;
    for (int i = 0; i < 200; ++i) {
        auto job = depot->GenerateAvailableOffer();
        ASSERT_TRUE(job);
        EXPECT_EQ(job->destination, yardNear);
        EXPECT_EQ(job->cargo, timber);
        EXPECT_FALSE(job->IsLocked());
    }
    // One level of the long-distance skill is enough to lift the limit.
    profile->skillLevels[std::string(PlayerProfile::kLongDistanceSkill)] = 1;
    bool far = false;
    // The choice stays random, so the far yard need only turn up once in up to 200 tries; the loop
    // ends at the first hit.
    for (int i = 0; i < 200 && !far; ++i) far = depot->GenerateAvailableOffer()->destination == yardFar;
    EXPECT_TRUE(far);
}

TEST_F(JobOffersTest, LapsedOffersOfEveryProfileLeaveAtTheNextGeneration) {
    // With a target of 0 nothing new is generated, so the remaining list can be compared as a
    // whole.
    depot->targetOfferCount = 0;
    // An offer is still valid in the very minute of its expiry: Now() stays, Now() - 1 goes.
    auto onTime = MakeOffer(depot, yardNear, timber, kProfileA, Now());
    auto lapsed = MakeOffer(depot, yardNear, timber, kProfileA, Now() - 1);
    auto otherLapsed = MakeOffer(depot, yardFar, timber, kProfileB, Now() - 1);
    depot->offers = {lapsed, onTime, otherLapsed};
    depot->GenerateJobs(false);
    EXPECT_EQ(depot->offers, (std::vector<std::shared_ptr<DeliveryJob>>{onTime}));
}

TEST_F(JobOffersTest, EachProfileFillsItsOwnTargetUnderTheSharedCap) {
    depotKind->suppliedCargo = {timber, groceries};
    depot->targetOfferCount = 2;
    depot->GenerateJobs(false);
    ASSERT_EQ(CountOwn(*depot, kProfileA), 2);

    auto second = std::make_shared<PlayerProfile>();
    second->SetId(kProfileB);
    second->GetStats()->clock = kClock;
    manager->profile = second;
    // The second career has no offers yet and wants 2, but the first one's 2 already count towards
    // the cap of 3, leaving room for one. The first career's offers are not pushed out.
    depot->GenerateJobs(false);
    EXPECT_EQ(CountOwn(*depot, kProfileA), 2);
    EXPECT_EQ(CountOwn(*depot, kProfileB), 1);  // the list holds supplied (2) + 1 offers
}

TEST_F(JobOffersTest, TheTutorialJobIsOfferedOnceAtItsPickupWithItsBlanksFilled) {
    auto tutorial = AuthorTutorialJob();
    depot->targetOfferCount = 0;
    yardNear->targetOfferCount = 0;
    registry->distances = {{depot, yardNear, kMetres1000}};

    depot->GenerateJobs(true);
    // A second generation must not add the tutorial job again, and the near yard is not its
    // pickup, so it gets none.
    depot->GenerateJobs(true);
    yardNear->GenerateJobs(true);
    ASSERT_EQ(depot->offers.size(), 1u);
    EXPECT_FALSE(yardNear->HasTutorialOffer());
    const auto& offer = depot->offers.front();
    // The offer is a copy of the authored job; filling in the blanks on the original would change
    // it for later careers.
    EXPECT_NE(offer, tutorial);
    EXPECT_TRUE(offer->isTutorial);
    EXPECT_EQ(offer->profileId, kProfileA);
    EXPECT_EQ(offer->distance, 1000);
    // The filled values follow the ordinary formula: at distance 1000 the pay starts at 1001 x 2 =
    // 2002, and the deadline is travel 451 plus bonus 90 plus 60 to 179 spare.
    EXPECT_GE(offer->pay, 2002);
    EXPECT_GE(offer->deadline, Now() + 451 + 90 + 60);
    EXPECT_LE(offer->deadline, Now() + 451 + 90 + 179);
    // The largest int as expiry keeps the tutorial job from lapsing while it waits.
    EXPECT_EQ(offer->offerExpiry, INT_MAX);
    EXPECT_EQ(offer->spawnPosition, depot->parkingPosition + Vector3(0.0f, 0.0f, -8.0f));
    EXPECT_EQ(tutorial->distance, -1);  // the authored job is not changed

    // Generating with false also takes out a tutorial offer that is already listed.
    depot->GenerateJobs(false);
    EXPECT_FALSE(depot->HasTutorialOffer());
}

TEST_F(JobOffersTest, AuthoredTutorialValuesAreKept) {
    auto tutorial = AuthorTutorialJob();
    // Values set by the author win over the formula: distance 7 would otherwise give a pay of
    // about 16, not 5000.
    tutorial->distance = 7;
    tutorial->pay = 5000;
    tutorial->deadline = 99999;
    EXPECT_TRUE(depot->AddTutorialOffer());
    ASSERT_EQ(depot->offers.size(), 1u);
    EXPECT_EQ(depot->offers.front()->distance, 7);
    EXPECT_EQ(depot->offers.front()->pay, 5000);
    EXPECT_EQ(depot->offers.front()->deadline, 99999);

    // Without a pickup the job belongs to no point, so it is refused and the list stays empty.
    tutorial->pickup = {};
    depot->ClearOffers();
    EXPECT_FALSE(depot->AddTutorialOffer());
    EXPECT_TRUE(depot->offers.empty());
}

TEST_F(JobOffersTest, InvalidOffersAreRefused) {
    EXPECT_FALSE(depot->AddOffer(nullptr, true));
    // Refused in turn are no offer at all, a route that ends where it starts, a missing pickup and
    // a missing destination.
    EXPECT_FALSE(depot->AddOffer(MakeOffer(depot, depot, timber), true));
    EXPECT_FALSE(depot->AddOffer(MakeOffer({}, yardNear, timber), true));
    EXPECT_FALSE(depot->AddOffer(MakeOffer(depot, {}, timber), true));
    EXPECT_TRUE(depot->offers.empty());
}

TEST_F(JobOffersTest, ASaveRetainsTheOffersAndDropsTutorialAndAssistantOffers) {
    SaveTypeRegistry::Init();
    auto tutorial = MakeOffer(depot, yardNear, timber);
    tutorial->isTutorial = true;
    auto taken = MakeOffer(depot, yardNear, timber);
    taken->assistantTaken = true;
    auto kept = MakeOffer(depot, yardFar, timber);
    depot->offers = {tutorial, taken, kept};
    // Saving changes the live list, not just what is written: tutorial and assistant-taken offers
    // leave it, and the rest are marked as retained.
    ASSERT_TRUE(SaveStore::GetInstance().SaveProfile(profile));
    EXPECT_EQ(depot->offers, (std::vector<std::shared_ptr<DeliveryJob>>{kept}));
    EXPECT_TRUE(kept->retained);
}

TEST_F(JobOffersTest, ThePointsOfTheCurrentJobAreKnown) {
    profile->currentJob = MakeOffer(depot, yardFar, timber);
    EXPECT_TRUE(DeliveryPoint::IsCurrentPickup(depot));
    EXPECT_FALSE(DeliveryPoint::IsCurrentPickup(yardFar));
    EXPECT_TRUE(DeliveryPoint::IsCurrentDestination(yardFar));
    EXPECT_FALSE(DeliveryPoint::IsCurrentDestination(yardNear));
    // An empty point does not count as the destination even while a job is running.
    EXPECT_FALSE(DeliveryPoint::IsCurrentDestination({}));
}

TEST_F(JobOffersTest, TheNamesOfTheGameFlowReachTheSameFields) {
    DeliveryJob job;
    // These accessors return references, so writing through them must change the field itself.
    job.offerDeadline() = 42;
    job.trailerCoupled() = true;
    job.state() = ParkingKind::SpotKind2;
    EXPECT_EQ(job.offerExpiry, 42);
    EXPECT_TRUE(job.trailerAttached);
    EXPECT_EQ(job.deliveryState, ParkingKind::SpotKind2);
    static_assert(std::is_same_v<DeliveryLocation, DeliveryPoint>);
    // Comparing addresses proves that both names reach one object; equal contents would also pass
    // for a copy.
    EXPECT_EQ(&registry->tutorialJob(), &registry->templateJob);
    EXPECT_EQ(&registry->allJobBoards(), &registry->deliveryPoints);
    EXPECT_EQ(&registry->roadDistances(), &registry->distances);
}

}  // namespace
}  // namespace longhaul::test
