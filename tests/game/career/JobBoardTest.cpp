#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "support/GameFixture.h"
#include "game/career/GameServices.h"
#include "game/career/JobBoard.h"
#include "game/ui/TutorialManager.h"

namespace longhaul::test {
namespace {

class JobBoardTest : public JobsTest {
protected:
    void SetUp() override {
        JobsTest::SetUp();
        for (const auto& point : {depot, yardNear, yardFar}) point->targetOfferCount = 0;
    }

    JobBoard& board = GameServices::GetJobBoard();
};

TEST_F(JobBoardTest, ACityListsTutorialThenTakeableThenLockedOffers) {
    // Routes locked, so the tutorial job is offered at the depot.
    GameObject::Create("Tutorials")->AddComponent<TutorialManager>();
    AuthorTutorialJob();
    auto locked = MakeOffer(depot, yardNear, fuel);
    auto takeable = MakeOffer(depot, yardFar, timber);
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
    EXPECT_EQ(jobs.size(), yardNear->offers.size() + yardFar->offers.size());
    EXPECT_EQ(CountOwn(*yardNear, kProfileA), 2);
    EXPECT_TRUE(depot->offers.empty());
}

TEST_F(JobBoardTest, ACityOutsideTheListIsRefusedWithoutTouchingOffers) {
    for (int index : {-1, 2}) {
        EXPECT_THROW(board.GetJobsForCity(index), std::out_of_range) << index;
    }
    EXPECT_TRUE(depot->offers.empty());
    EXPECT_TRUE(yardNear->offers.empty());
}

TEST_F(JobBoardTest, NothingIsListedWithoutAProfile) {
    manager->profile = nullptr;
    EXPECT_TRUE(board.GetJobsForCity(0).empty());
    EXPECT_GT(CountLog(LogType::Error, "no current profile"), 0);
}

}  // namespace
}  // namespace longhaul::test
