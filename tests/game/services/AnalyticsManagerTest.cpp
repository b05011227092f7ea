/*
 * Checks how game events travel from the analytics manager to the service, using the JSON lines
 * log that the service writes as the record of what was sent or refused. Events logged before the
 * service is ready wait in a queue shared by the whole class, and a manager empties it once its
 * start has succeeded. The tests therefore add a manager, act before or after the first frame, and
 * then read the log back. Others cover repairing an unavailable service, the difference between
 * debug and release builds, and the copies passed on to the social service and a sink.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/services/AnalyticsManager.h"
#include "platform/core/Engine.h"
#include "game/services/FacebookService.h"
#include "platform/services/AnalyticsService.h"
#include "platform/services/JsonLinesLog.h"
#include "platform/services/ScriptedSocialBackend.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

using nlohmann::json;

// Lies in the test's data directory, which is where the dependency test deletes it between its
// cases.
constexpr const char* kLog = "analytics.jsonl";

// Every test starts with a configured service that reports itself available. Tests that need
// another state configure again before a frame lets the manager start.
class AnalyticsManagerTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Configure(DependencyStatus::Available);
    }

    // The first status is what the service reports when asked, the second what it reports once the
    // fix has run. The second matters only when the first is not Available.
    static void Configure(DependencyStatus status, DependencyStatus afterFix = DependencyStatus::Available) {
        ServiceConfig config;
        config.analytics.logFile = kLog;
        config.analytics.dependencyStatus = status;
        config.analytics.statusAfterFix = afterFix;
        ServiceConfig::Set(config);
    }

    // The manager's start has not run yet when this returns; it comes with the next frame. Tests
    // use that gap to log events early.
    static Ref<AnalyticsManager> AddManager() {
        return GameObject::Create("Analytics")->AddComponent<AnalyticsManager>();
    }

    // A started manager whose service is ready.
    Ref<AnalyticsManager> StartedManager() {
        auto manager = AddManager();
        // One frame is enough, because an available service is initialised directly in the
        // manager's start.
        Frames(1);
        EXPECT_TRUE(AnalyticsManager::analyticsReady);
        return manager;
    }

    // An unreadable log fails the test but yields an empty list, so the caller can carry on to its
    // own checks. The list holds one record for each call to the service, not only events.
    static std::vector<json> Records() {
        auto lines = engine::JsonLinesLog::ReadAll(kLog);
        EXPECT_TRUE(lines) << lines.error();
        return lines ? *lines : std::vector<json>{};
    }
    // Includes refused events, so a test that means delivered ones has to look at the status or
    // use SentNames.
    static std::vector<json> Events() {
        std::vector<json> events;
        for (auto& line : Records()) {
            if (line["call"] == "LogEvent") events.push_back(line);
        }
        return events;
    }
    static std::vector<std::string> SentNames() {
        std::vector<std::string> names;
        for (auto& e : Events()) {
            if (e["status"] == "sent") names.push_back(e["name"]);
        }
        return names;
    }

    // A social service that has initialised.
    Ref<FacebookService> ReadySocialService() {
        // Installed before the service initialises, so that the scripted backend is the one that
        // receives its calls and the test can read them back.
        social = SocialService::Install(std::make_shared<ScriptedSocialBackend>());
        auto service = GameObject::Create(std::string(FacebookService::kObjectName))->AddComponent<FacebookService>();
        service->InitOrActivate();
        Frames(1);
        EXPECT_TRUE(service->IsReady());
        return service;
    }

    // Null until ReadySocialService has run.
    std::shared_ptr<ScriptedSocialBackend> social;
};

TEST_F(AnalyticsManagerTest, AServiceThatNeverStartsKeepsOnlyTheNewestQueuedEventsWithOneWarning) {
    // Forty more than the queue holds. Values 0 to 39 are pushed out, so 40 is at the front and
    // total - 1 at the back.
    const int total = static_cast<int>(AnalyticsManager::kMaxPendingEvents) + 40;
    for (int i = 0; i < total; ++i) AnalyticsManager::LogOrQueueEvent(i);
    ASSERT_EQ(AnalyticsManager::pendingEvents.size(), AnalyticsManager::kMaxPendingEvents);
    EXPECT_EQ(AnalyticsManager::droppedEvents, 40u);
    EXPECT_EQ(AnalyticsManager::pendingEvents.front().value, 40) << "the oldest are the ones dropped";
    EXPECT_EQ(AnalyticsManager::pendingEvents.back().value, total - 1);
    // Forty events were dropped but the warning came once, so a service that never starts does not
    // flood the log.
    EXPECT_EQ(CountLog(LogType::Warning, "queue is full"), 1);

    // Once the service starts, the kept events go out in order and the count starts again.
    auto manager = AddManager();
    Frames(1);
    ASSERT_TRUE(AnalyticsManager::analyticsReady);
    EXPECT_TRUE(AnalyticsManager::pendingEvents.empty());
    EXPECT_EQ(AnalyticsManager::droppedEvents, 0u);
    const auto names = SentNames();
    EXPECT_EQ(names.size(), AnalyticsManager::kMaxPendingEvents + 1) << "app_open and the kept events";
}

TEST_F(AnalyticsManagerTest, AppOpenComesFirstThenTheQueuedEventsWhileOtherEarlyEventsAreRefused) {
    Application::SetSystemLanguage(SystemLanguage::German);
    auto manager = AddManager();
    AnalyticsManager::LogOrQueueEvent(1);
    // Unlike LogOrQueueEvent, this call is not held back. It goes to the service straight away,
    // which refuses it because it is not initialised yet.
    manager->LogEventWithParameterArray("Ann", "1");
    AnalyticsManager::LogOrQueueEvent(2);
    EXPECT_EQ(AnalyticsManager::pendingEvents.size(), 2u);

    Frames(1);  // Start: the service is available, so it initialises at once
    ASSERT_TRUE(AnalyticsManager::analyticsReady);
    EXPECT_TRUE(AnalyticsManager::pendingEvents.empty());
    AnalyticsManager::LogOrQueueEvent(3);

    const auto events = Events();
    // The refused level_up, app_open, the two queued events and the one logged after the start.
    // Event i of the three therefore sits at index i + 1.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0]["name"], "level_up");
    EXPECT_EQ(events[0]["status"], "refused");
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"app_open", "progress", "progress", "progress"}));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(events[static_cast<size_t>(i) + 1]["parameters"][0]["value"], i);
        EXPECT_EQ(events[static_cast<size_t>(i) + 1]["parameters"][0]["type"], "int64");
    }
    const json& appOpen = events[1];
    EXPECT_EQ(appOpen["userId"], "player_German");
    EXPECT_EQ(appOpen["userProperties"]["sign_up_method"], AnalyticsManager::kSignUpMethod);
    EXPECT_EQ(appOpen["parameters"][0]["name"], AnalyticsManager::kAppOpenParameter);
    EXPECT_EQ(appOpen["parameters"][0]["type"], "string");
    // Record 0 is the refused event, so switching collection on is the first thing the start does,
    // ahead of app_open.
    EXPECT_EQ(Records()[1], (json{{"call", "SetAnalyticsCollectionEnabled"}, {"enabled", true}}));
}

TEST_F(AnalyticsManagerTest, AnUnavailableServiceIsFixedInTheBackgroundAndInitialisedOnTheMainThread) {
    struct Case {
        DependencyStatus afterFix;
        bool ready;
        int errors;
    };
    for (const Case c : {Case{DependencyStatus::Available, true, 0}, Case{DependencyStatus::UnavailableUpdateRequired, false, 1}}) {
        // Both cases run in one test, so the engine is reset and the log removed; otherwise the
        // second would see the first one's ready flag and sent events.
        Engine::Reset(dataDir());
        std::filesystem::remove(dataDir() / kLog);
        Configure(DependencyStatus::UnavailableMissing, c.afterFix);
        auto manager = AddManager();
        AnalyticsManager::LogOrQueueEvent(7);
        Frames(1);  // Start: unavailable, the fix runs
        EXPECT_EQ(manager->dependencyStatus, 3);
        // Waits for the background work only. Its continuation is posted to the main thread and
        // runs in the next frame, which is why the manager is still not ready here.
        AnalyticsService::WaitForFix();
        EXPECT_FALSE(AnalyticsManager::analyticsReady) << "the fix only posts its continuation";
        Frames(1);
        EXPECT_EQ(manager->dependencyStatus, static_cast<int>(c.afterFix));
        EXPECT_EQ(AnalyticsManager::analyticsReady, c.ready);
        EXPECT_EQ(CountLog(LogType::Error, "Analytics is unavailable: UnavailableUpdateRequired"), c.errors);
        // A successful fix sends app_open and then the event that waited through it. After a
        // failed one nothing goes out, app_open included.
        EXPECT_EQ(SentNames(), c.ready ? (std::vector<std::string>{"app_open", "progress"}) : std::vector<std::string>{});
    }
}

TEST_F(AnalyticsManagerTest, WithoutAConfigurationNothingStartsAndNothingIsWritten) {
    // Replaces the configuration from SetUp with an empty one, before the manager exists.
    ServiceConfig::Set({});
    auto manager = AddManager();
    Frames(2);
    manager->LogEventWithParameterArray("Ann", "2");
    EXPECT_FALSE(AnalyticsManager::analyticsReady);
    EXPECT_EQ(CountLog(LogType::Log, "Analytics is not configured"), 1);
    EXPECT_EQ(CountLog(LogType::Error), 0);
    // The call above is made after the start and must not create a log file either.
    EXPECT_TRUE(std::filesystem::is_empty(dataDir()));
}

TEST_F(AnalyticsManagerTest, DebugBuildsLogWhatReleaseBuildsSend) {
    // Each case gives the number of events sent in either build and the line that a debug build
    // logs instead. In a release build that line must not appear.
    struct Case {
        const char* name;
        std::function<void(AnalyticsManager&)> call;
        int debugEvents;
        const char* debugLine;  // null: no line
        int releaseEvents;
    };
    // LogEventWithParameterArray is the exception that sends in debug builds too.
    // LogEventWithString sends in neither build and only logs its line, and the track operations
    // do nothing that can be seen here.
    const Case cases[] = {
        {"LogEvent", [](AnalyticsManager& m) { m.LogEvent("damage", "truck", "max", 1); }, 0, nullptr, 1},
        {"LogEventWithParameters", [](AnalyticsManager& m) { m.LogEventWithParameters(60, 1, 2, "a", "b"); }, 0,
         "Analytics (not sent): job_selected", 1},
        {"LogEventWithParameterArray", [](AnalyticsManager& m) { m.LogEventWithParameterArray("Ann", "3"); }, 1, nullptr, 1},
        {"LogSpendVirtualCurrency", [](AnalyticsManager& m) { m.LogSpendVirtualCurrency("fuel", "coins", "5"); }, 0,
         "Spend: fuel / 5 / coins", 1},
        {"LogSpend", [](AnalyticsManager& m) { m.LogSpend("fuel", "coins", "5"); }, 0, "Spend: fuel / 5 / coins", 1},
        {"LogEarnVirtualCurrency", [](AnalyticsManager& m) { m.LogEarnVirtualCurrency("coins", "9"); }, 0, "Spend: coins / 9", 1},
        {"LogEventWithString", [](AnalyticsManager& m) { m.LogEventWithString("truck", "EUR", "1", "t1"); }, 0,
         "Spend: ecommerce_purchase / truck", 0},
        {"track operations",
         [](AnalyticsManager&) {
             AnalyticsManager::TrackEvent("menu");
             AnalyticsManager::TrackEventWithValue("menu", 3);
             AnalyticsManager::TrackEventWithParameters("menu", 1, "x", 2.5);
         },
         0, nullptr, 0},
    };
    auto manager = StartedManager();
    for (const bool debug : {true, false}) {
        Debug::SetDebugBuild(debug);
        for (const Case& c : cases) {
            // Log and events pile up over all cases, and two cases share the same spend line, so
            // only the difference made by each call counts.
            const size_t before = Events().size();
            const int linesBefore = c.debugLine ? CountLog(LogType::Log, c.debugLine) : 0;
            c.call(*manager);
            EXPECT_EQ(Events().size() - before, static_cast<size_t>(debug ? c.debugEvents : c.releaseEvents))
                << c.name << (debug ? " (debug)" : " (release)");
            if (c.debugLine) {
                EXPECT_EQ(CountLog(LogType::Log, c.debugLine) - linesBefore, debug ? 1 : 0) << c.name;
            }
        }
    }
}

TEST_F(AnalyticsManagerTest, LogEventAlsoReachesAReadySocialServiceAndTheSink) {
    // In a debug build LogEvent would send nothing.
    Debug::SetDebugBuild(false);
    std::vector<AnalyticsEvent> observed;
    // Set before the manager starts, so the sink sees app_open first and the damage event is
    // observed[1].
    AnalyticsManager::SetSink([&](const AnalyticsEvent& e) { observed.push_back(e); });
    auto manager = StartedManager();
    auto service = ReadySocialService();
    manager->LogEvent("damage", "truck", "max", 3);

    const auto appEvents = social->CallsTo(SocialBackend::kLogAppEvent);
    ASSERT_EQ(appEvents.size(), 1u);
    // The two services get different shapes of the same call. The social event carries the value
    // as its sum and "max" as a label, while the analytics event joins the second and third
    // arguments into one parameter, truck_max. The sink receives the value as text.
    EXPECT_EQ(appEvents[0].details, (json{{"name", "damage"}, {"valueToSum", 3.0}, {"parameters", {{"label", "max"}}}}));
    const json event = Events().back();
    EXPECT_EQ(event["name"], "damage");
    EXPECT_EQ(event["parameters"], json::parse(R"([{"name":"truck_max","type":"double","value":3.0}])"));
    ASSERT_EQ(observed.size(), 2u);
    EXPECT_EQ(observed[1].name, "damage");
    EXPECT_EQ(observed[1].parameters, (std::vector<std::pair<std::string, std::string>>{{"truck_max", "3"}}));

    // Not ready, then missing: only the analytics event.
    service->ready = false;
    manager->LogEvent("damage", "truck", "max", 4);
    Object::DestroyImmediate(service->gameObject());
    manager->LogEvent("damage", "truck", "max", 5);
    EXPECT_EQ(social->CallsTo(SocialBackend::kLogAppEvent).size(), 1u);
    // app_open and three damage events: losing the social service does not hold up analytics.
    EXPECT_EQ(Events().size(), 4u);
}

TEST_F(AnalyticsManagerTest, ASpendWithAnAmountThatIsNoNumberStillSendsTheAnalyticsEvent) {
    Debug::SetDebugBuild(false);
    auto manager = StartedManager();
    ReadySocialService();
    struct Case {
        const char* amount;
        bool socialEvent;
    };
    // Spaces around the number and a plus sign are accepted, so " +12.5 " counts as 12.5. Trailing
    // letters, an empty text and "nan" are not, although a common number parser would take "nan".
    for (const Case c : {Case{"40", true}, Case{" +12.5 ", true}, Case{"12abc", false}, Case{"", false}, Case{"nan", false}}) {
        const size_t socialBefore = social->CallsTo(SocialBackend::kLogAppEvent).size();
        manager->LogSpendVirtualCurrency("fuel", "coins", c.amount);
        const json event = Events().back();
        EXPECT_EQ(event["name"], "spend_virtual_currency") << c.amount;
        EXPECT_EQ(event["status"], "sent");
        // The amount travels as the text that was passed in, spaces included, which is why a bad
        // one can still be sent.
        EXPECT_EQ(event["parameters"][2], (json{{"name", "value"}, {"type", "string"}, {"value", c.amount}}));
        const auto socialEvents = social->CallsTo(SocialBackend::kLogAppEvent);
        EXPECT_EQ(socialEvents.size() - socialBefore, c.socialEvent ? 1u : 0u) << c.amount;
        if (c.socialEvent) {
            EXPECT_EQ(socialEvents.back().details["name"], "spend_coins");
        }
    }
    // One warning for each of "12abc", the empty text and "nan". The last social event is thus
    // still the one for 12.5.
    EXPECT_EQ(CountLog(LogType::Warning, "is not a number"), 3);
    EXPECT_EQ(social->CallsTo(SocialBackend::kLogAppEvent).back().details["valueToSum"], 12.5);
}

TEST_F(AnalyticsManagerTest, TheJobEventCarriesTheTimeOfDayAndItsFourValuesInOrder) {
    struct Case {
        int minutes;
        const char* text;
    };
    // Minutes wrap after a day: 1500 - 1440 = 60, shown as 01:00. Negative values are not wrapped
    // into the day before. Division towards zero splits -90 into -1 hour and -30 minutes, and each
    // part keeps its sign.
    for (const Case c : {Case{1500, "01:00"}, Case{0, "00:00"}, Case{1439, "23:59"}, Case{-30, "00:-30"}, Case{-90, "-01:-30"}}) {
        EXPECT_EQ(AnalyticsManager::TimeOfDayText(c.minutes), c.text) << c.minutes;
    }
    Debug::SetDebugBuild(false);
    auto manager = StartedManager();
    manager->LogEventWithParameters(1500, 12, -3, "Leeds", "York");
    // The parameters are compared as a whole array, so their order and types count as well as
    // their values.
    EXPECT_EQ(Events().back()["parameters"], json::parse(R"([
        {"name":"time_of_day","type":"string","value":"01:00"},
        {"name":"value_1","type":"int64","value":12},
        {"name":"value_2","type":"int64","value":-3},
        {"name":"text_1","type":"string","value":"Leeds"},
        {"name":"text_2","type":"string","value":"York"}])"));
}

TEST_F(AnalyticsManagerTest, ASecondCopyDestroysItselfAndTheFirstStays) {
    auto first = AddManager();
    auto second = AddManager();
    // The second copy destroys itself while it is being added, so the returned reference already
    // tests as empty.
    EXPECT_FALSE(second);
    EXPECT_EQ(AnalyticsManager::GetInstance(), first);
    EXPECT_EQ(Object::FindObjectsOfType<AnalyticsManager>().size(), 1u);
}

}  // namespace
}  // namespace longhaul
