/*
 * Checks the backend behind SocialService in two forms: the local one, which records calls in a
 * log file once configured, and a scripted one, which answers from queues the test fills. Answers
 * come through callbacks in a later frame, so the tests make their calls, run Frames and then look
 * at what was collected. The backend must be initialised before the other calls are accepted.
 * Installing another backend cuts off answers still due from the old one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/JsonLinesLog.h"
#include "platform/services/ScriptedSocialBackend.h"
#include "platform/services/ServiceConfig.h"
#include "platform/services/SocialService.h"
#include "platform/time/PlayerLoop.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class SocialServiceTest : public test::PlatformTest {
protected:
    // Collects the answers delivered to it.
    SocialCallback Collect() {
        // Captures the fixture, so the callback must not outlive it.
        return [this](const SocialResult& r) { answers.push_back(r); };
    }
    std::vector<SocialResult> answers;
};

TEST_F(SocialServiceTest, TheUnconfiguredLocalServiceNeverInitialisesAndRefusesEveryCall) {
    SocialBackend& social = SocialService::backend();
    bool initialised = false;
    // Init itself is accepted without a configuration, but its callback stays silent; three frames
    // give a late completion the chance to show.
    social.Init([&] { initialised = true; }, nullptr);
    Frames(3);
    EXPECT_FALSE(initialised);
    EXPECT_FALSE(social.IsInitialized());
    EXPECT_THROW(social.IsLoggedIn(), SocialException);
    EXPECT_THROW(social.ActivateApp(), SocialException);
    EXPECT_THROW(social.LogAppEvent("e", 1.0f, {}), SocialException);
    EXPECT_THROW(social.LogInWithReadPermissions({"public_profile"}, Collect()), SocialException);
    EXPECT_THROW(social.GraphQuery("/me", SocialHttpMethod::Get, Collect()), SocialException);
    // Refused even though the first initialisation never completed.
    EXPECT_THROW(social.Init(nullptr, nullptr), SocialException) << "a second initialisation";
}

TEST_F(SocialServiceTest, TheConfiguredLocalServiceRecordsEventsAndAnswersNetworkCallsWithErrors) {
    ServiceConfig config;
    // The log file's name is what makes the local service usable, so it is set before Init.
    config.social.logFile = "social.jsonl";
    ServiceConfig::Set(config);
    SocialBackend& social = SocialService::backend();
    bool initialised = false;
    social.Init([&] { initialised = true; }, nullptr);
    EXPECT_FALSE(initialised) << "initialisation completes in a later frame";
    Frames(1);
    ASSERT_TRUE(initialised);

    social.ActivateApp();
    social.LogAppEvent("level", 2.5f, {{"key", "value"}});
    social.LogInWithReadPermissions({"public_profile"}, Collect());
    // A null callback is accepted: the call is still recorded but delivers no answer, which is why
    // one answer is expected below.
    social.ShareLink("https://share.example/x", "", "", "", nullptr);
    EXPECT_TRUE(answers.empty());
    Frames(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].HasError());
    EXPECT_FALSE(social.IsLoggedIn());

    const auto lines = JsonLinesLog::ReadAll("social.jsonl");
    ASSERT_TRUE(lines);
    // One line per call in calling order, including the login and the share, which are recorded
    // although no network answers them.
    ASSERT_EQ(lines->size(), 5u);
    EXPECT_EQ((*lines)[0]["call"], "Init");
    EXPECT_EQ((*lines)[1]["call"], "ActivateApp");
    // 2.5 is exact in single and double precision, so the float passed in compares equal to the
    // JSON number.
    EXPECT_EQ((*lines)[2], (nlohmann::json{{"call", "LogAppEvent"}, {"name", "level"}, {"valueToSum", 2.5},
                                           {"parameters", {{"key", "value"}}}}));
    EXPECT_EQ((*lines)[4]["url"], "https://share.example/x");
}

TEST_F(SocialServiceTest, TheScriptedServiceAnswersInOrderAndASuccessfulLoginLogsIn) {
    auto social = SocialService::Install(std::make_shared<ScriptedSocialBackend>());
    EXPECT_EQ(&SocialService::backend(), social.get());
    social->Init(nullptr, nullptr);
    Frames(1);
    ASSERT_TRUE(social->IsInitialized());

    // Answers are queued by kind of call and used up in order, so the first login gets the refusal
    // and the second the success, whatever other calls come between.
    social->QueueError(SocialBackend::kLogIn, "declined");
    social->QueueSuccess(SocialBackend::kLogIn, R"({"logged_in":true})");
    social->QueueSuccess(SocialBackend::kGraphQuery, R"({"data":[]})");
    social->LogInWithReadPermissions({"a"}, Collect());
    // A frame between the two logins lets the state after the refusal be seen on its own.
    Frames(1);
    EXPECT_FALSE(social->IsLoggedIn()) << "a refused login leaves the user logged out";
    social->LogInWithReadPermissions({"b"}, Collect());
    social->GraphQuery("/me/friends", SocialHttpMethod::Get, Collect());
    // Nothing is queued for this call; it gets an error answer rather than silence, so a gap in a
    // script shows up.
    social->AppRequest(AppRequestOptions{"hi", {}, {}, {}, 1, "d", "t"}, Collect());
    Frames(1);
    EXPECT_TRUE(social->IsLoggedIn());

    // The first answer came in the earlier frame; the other three follow in the order of their
    // calls.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0].error, "declined");
    EXPECT_EQ(answers[1].rawResult, R"({"logged_in":true})");
    EXPECT_EQ(answers[2].rawResult, R"({"data":[]})");
    EXPECT_EQ(answers[3].error, "no scripted answer for AppRequest");

    const auto requests = social->CallsTo(SocialBackend::kAppRequest);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].details["maxRecipients"], 1);
    EXPECT_EQ(social->CallsTo(SocialBackend::kGraphQuery)[0].details["path"], "/me/friends");
    EXPECT_EQ(social->queuedAnswers(SocialBackend::kLogIn), 0u);
}

TEST_F(SocialServiceTest, AnswersForAReplacedBackendAreDropped) {
    auto first = SocialService::Install(std::make_shared<ScriptedSocialBackend>());
    // Marks the backend ready without Init, so the query's answer is what the coming frame has
    // pending.
    first->SetInitialized(true);
    first->QueueSuccess(SocialBackend::kGraphQuery, "{}");
    first->GraphQuery("/me", SocialHttpMethod::Get, Collect());
    SocialService::Install(std::make_shared<ScriptedSocialBackend>());
    // Gives up the test's own reference as well, so the frame has to cope with a backend that may
    // already be destroyed.
    first.reset();
    Frames(1);
    EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace engine
