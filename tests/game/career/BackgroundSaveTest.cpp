// Saves whose files the background writer writes: a kill between the bytes and the rename, the
// order of two saves of one profile, and a failed write reported on the main thread.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "game/career/SaveStore.h"
#include "platform/io/FileUtil.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

namespace fs = std::filesystem;
using engine::FileUtil;

class BackgroundSaveTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        SaveStore::AddOnSaveFailed([this](std::string message) {
            failures.push_back(std::move(message));
            failureThreads.push_back(std::this_thread::get_id());
        });
    }
    void TearDown() override {
        store().FinishWrites();
        SaveStore::writeStepHook = nullptr;
        CareerTest::TearDown();
    }

    static SaveStore& store() { return SaveStore::GetInstance(); }

    std::shared_ptr<PlayerProfile> SavedCareer(int money) {
        auto p = std::make_shared<PlayerProfile>();
        p->SetName("Ada");
        p->GetStats()->money = money;
        EXPECT_TRUE(store().SaveProfile(p));
        return p;
    }
    fs::path ProfilePath(const std::string& id) const { return dataDir() / id / "profile.sav"; }
    static int LoadedMoney(const std::string& id) {
        auto loaded = SaveStore::LoadProfile(id, SaveStore::kProfileFileName, false);
        return loaded ? loaded->GetStats()->money : -1;
    }

    std::vector<std::string> failures;
    std::vector<std::thread::id> failureThreads;
};

TEST_F(BackgroundSaveTest, AnAutosaveKilledBeforeItsFileIsReplacedLeavesTheFileTheNextStartLoads) {
    struct Case {
        const char* step;   // the write step the kill comes before
        int expectedMoney;  // what the next start loads
    };
    for (const Case& c : {Case{"profile", 100}, Case{"backup", 999}}) {
        SCOPED_TRACE(c.step);
        auto p = SavedCareer(100);
        const std::string id = p->GetId();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SaveStore::writeStepHook = [&c](std::string_view step) {
                if (step == c.step) ::raise(SIGKILL);
            };
            p->GetStats()->money = 999;
            store().SaveProfileInBackground(p);
            store().FinishWrites();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was killed in the write";

        // The next start: the listed career loads whole, with what the last finished write holds.
        store().ReloadProfiles();
        EXPECT_FALSE(store().IsUnreadable(id));
        EXPECT_EQ(LoadedMoney(id), c.expectedMoney);
        EXPECT_EQ(CountLog(LogType::Error), 0);
        ASSERT_TRUE(store().DeleteProfileFiles(p));
    }
}

TEST_F(BackgroundSaveTest, TwoSavesOfOneProfileReachTheDiskInOrder) {
    auto p = SavedCareer(1);
    const std::string id = p->GetId();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::string> steps;  // written by the writer thread only until FinishWrites
    SaveStore::writeStepHook = [&steps, released](std::string_view step) {
        if (steps.empty()) released.wait();  // the first save waits until the second is queued
        steps.emplace_back(step);
    };
    p->GetStats()->money = 2;
    ASSERT_TRUE(store().SaveProfileInBackground(p));
    p->GetStats()->money = 3;
    ASSERT_TRUE(store().SaveProfileInBackground(p));
    release.set_value();
    // A load waits for the profile's pending writes and sees the last one.
    EXPECT_EQ(LoadedMoney(id), 3);
    store().FinishWrites();
    EXPECT_EQ(steps, (std::vector<std::string>{"profile", "backup", "profile", "backup"}));
    EXPECT_EQ(saves, 3);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(p->GetSaveCount(), 3);
}

TEST_F(BackgroundSaveTest, AFailedBackgroundWriteIsReportedOnTheMainThreadAndKeepsThePreviousFile) {
    auto p = SavedCareer(100);
    const std::string id = p->GetId();
    const auto old = FileUtil::ReadAllBytes(ProfilePath(id)).value();
    p->GetStats()->money = 999;
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{old.size() / 2, previous.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_TRUE(store().SaveProfileInBackground(p)) << "the bytes were built";
    store().FinishWrites();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failureThreads[0], std::this_thread::get_id());
    EXPECT_EQ(CountLog(LogType::Error, "Saving the profile failed: "), 1);
    EXPECT_EQ(FileUtil::ReadAllBytes(ProfilePath(id)).value(), old);
    EXPECT_EQ(LoadedMoney(id), 100);
    // The next save writes again from the file on disk.
    ASSERT_TRUE(store().SaveProfileInBackground(p));
    store().FinishWrites();
    EXPECT_EQ(LoadedMoney(id), 999);
    EXPECT_EQ(failures.size(), 1u);
}

}  // namespace
}  // namespace longhaul::test
