/*
 * Checks the analytics service by calling it and reading back the JSON lines it writes. A test
 * first sets the log file and the dependency status to report, then runs the dependency check,
 * which must find the service available before events are accepted. Refused events are logged too,
 * with a reason, so line positions follow the order of the calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/JsonLinesLog.h"
#include "platform/services/MainThreadQueue.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

using nlohmann::json;

constexpr const char* kLog = "records/analytics.jsonl";

class AnalyticsServiceTest : public test::PlatformTest {
protected:
    // The first status is what a check reports until a fix has run; the second is what it reports
    // afterwards.
    static void Configure(DependencyStatus status, DependencyStatus afterFix = DependencyStatus::Available) {
        ServiceConfig config;
        config.analytics.logFile = kLog;
        config.analytics.dependencyStatus = status;
        config.analytics.statusAfterFix = afterFix;
        ServiceConfig::Set(config);
    }
    static std::vector<json> Lines() {
        auto lines = JsonLinesLog::ReadAll(kLog);
        // A non-fatal check is used because the fatal kind returns without a value, which this
        // function cannot do. On a read error the caller gets an empty list.
        EXPECT_TRUE(lines) << lines.error();
        return lines ? *lines : std::vector<json>{};
    }
};

TEST_F(AnalyticsServiceTest, WithoutALogFileTheServiceIsUnavailableAndRecordsNothing) {
    EXPECT_EQ(AnalyticsService::CheckDependencies(), DependencyStatus::UnavailableOther);
    EXPECT_FALSE(AnalyticsService::LogEvent("app_open"));
    EXPECT_FALSE(AnalyticsService::initialized());
    // With no log file configured, even the refusal leaves nothing on disk.
    EXPECT_TRUE(std::filesystem::is_empty(dataDir()));
}

TEST_F(AnalyticsServiceTest, EventsAreRefusedUntilACheckFindsTheServiceAvailable) {
    Configure(DependencyStatus::Available);
    // Being configured as available is not enough: the event is refused because no check has run
    // yet.
    EXPECT_FALSE(AnalyticsService::LogEvent("early", "n", 1));
    EXPECT_EQ(AnalyticsService::CheckDependencies(), DependencyStatus::Available);
    AnalyticsService::SetUserProperty("sign_up_method", "local");
    AnalyticsService::SetUserId("player_English");
    const AnalyticsParameter parameters[] = {{"text", std::string("a\"b")}, {"count", std::int64_t{-7}}, {"ratio", 0.5}};
    EXPECT_TRUE(AnalyticsService::LogEvent("mixed", parameters));
    AnalyticsService::SetAnalyticsCollectionEnabled(false);
    EXPECT_FALSE(AnalyticsService::LogEvent("muted"));

    const auto lines = Lines();
    // The six lines are the early event, the user property, the user id, the mixed event, the
    // collection switch and the muted event. The check itself adds none. This must be fatal, since
    // the code below indexes up to 5.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0]["name"], "early");
    EXPECT_EQ(lines[0]["status"], "refused");
    EXPECT_EQ(lines[0]["reason"], "not initialised");
    EXPECT_EQ(lines[1], (json{{"call", "SetUserProperty"}, {"name", "sign_up_method"}, {"value", "local"}}));
    EXPECT_EQ(lines[2]["call"], "SetUserId");

    const json& mixed = lines[3];
    EXPECT_EQ(mixed["status"], "sent");
    // The id and property set by earlier calls are attached to the event, while its own parameters
    // keep their order and types.
    EXPECT_EQ(mixed["userId"], "player_English");
    EXPECT_EQ(mixed["userProperties"], (json{{"sign_up_method", "local"}}));
    EXPECT_EQ(mixed["parameters"], json::parse(R"([{"name":"text","type":"string","value":"a\"b"},
        {"name":"count","type":"int64","value":-7},{"name":"ratio","type":"double","value":0.5}])"));

    EXPECT_EQ(lines[5]["status"], "refused");
    EXPECT_EQ(lines[5]["reason"], "collection disabled");
}

TEST_F(AnalyticsServiceTest, TheFixRunsOffTheMainThreadAndChangesWhatTheCheckReports) {
    struct Case {
        DependencyStatus afterFix;
        bool initialised;
    };
    for (const Case c : {Case{DependencyStatus::Available, true}, Case{DependencyStatus::UnavailableUpdateRequired, false}}) {
        // Each case starts from a fresh engine, so the first case's successful initialisation
        // cannot carry into the second.
        Engine::Reset(dataDir());
        Configure(DependencyStatus::UnavailableMissing, c.afterFix);
        EXPECT_EQ(AnalyticsService::CheckDependencies(), DependencyStatus::UnavailableMissing);
        std::thread::id continuationThread;
        AnalyticsService::FixDependenciesAsync([&] { continuationThread = std::this_thread::get_id(); });
        // The continuation writes to a local by reference from another thread, so the test must
        // wait before reading it or letting it go out of scope.
        AnalyticsService::WaitForFix();
        // A default id stands for no thread, so this proves that the continuation ran; the next
        // line proves that it ran elsewhere.
        EXPECT_NE(continuationThread, std::thread::id());
        EXPECT_NE(continuationThread, std::this_thread::get_id());
        EXPECT_EQ(AnalyticsService::CheckDependencies(), c.afterFix);
        // A finished fix does not initialise the service by itself: if an update is still
        // required, the second check leaves it uninitialised.
        EXPECT_EQ(AnalyticsService::initialized(), c.initialised);
    }
}

}  // namespace
}  // namespace engine
