/*
 * Runs the social component against a scripted backend: a test queues the answers that coming
 * calls will get, calls the component, steps frames so that the answers arrive, and reads back the
 * recorded calls. The pending action, which is reached through the class, links a login to the
 * request that caused it, so several tests read it before and after a login. The component has to
 * be started and given a frame before it passes requests on. Logins, data checks and
 * initialisation report through callbacks, while an invitation reports through messages to the
 * object that asked for it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/services/FacebookService.h"
#include "platform/core/Engine.h"
#include "platform/services/ScriptedSocialBackend.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

using nlohmann::json;

// The screen that asks for an invitation and hears its outcome.
class InviteScreen : public MonoBehaviour {
public:
    void OnInvited(const InvitedFriend& invited) { friends.push_back(invited); }
    void OnFailed() { ++failures; }

    // A list and not a single value, so that a repeated delivery would show.
    std::vector<InvitedFriend> friends;
    int failures = 0;
};

// The comma expression registers both handlers during static initialisation, before a test body
// runs, and then yields true. The names are the component's own constants, so sender and receiver
// agree on them.
const bool registered = (Messages<InviteScreen>::Method(std::string(FacebookService::kInviteSentMessage), &InviteScreen::OnInvited),
                         Messages<InviteScreen>::Method(std::string(FacebookService::kInviteFailedMessage), &InviteScreen::OnFailed),
                         true);

class FacebookServiceTest : public engine::test::PlatformTest {
protected:
    // Build needs the data directory of the base fixture, so the base is set up first.
    void SetUp() override {
        PlatformTest::SetUp();
        Build();
    }

    // A fresh platform with the scripted service and the social component.
    void Build() {
        // The reset comes first, because the backend and the object below have to be created on
        // the platform it leaves behind.
        Engine::Reset(dataDir());
        social = SocialService::Install(std::make_shared<ScriptedSocialBackend>());
        service = GameObject::Create(std::string(FacebookService::kObjectName))->AddComponent<FacebookService>();
        logins.clear();
        // Each entry is one finished login. True means that the login call was answered and not
        // that somebody is logged in: the answer logged_in false also gives true here.
        FacebookService::AddOnLoginFinished([this](bool success) { logins.push_back(success); });
    }

    // Initialisation is asynchronous and becomes visible after one frame. No answer has to be
    // queued for it.
    void StartService() {
        service->InitOrActivate();
        Frames(1);
        ASSERT_TRUE(service->IsReady());
    }

    Ref<InviteScreen> AddScreen() { return GameObject::Create("InviteScreen")->AddComponent<InviteScreen>(); }

    // The backend's record grows for the whole life of a build, so tests that loop over rows
    // compare this with a count taken at the start of the row.
    size_t Calls(std::string_view operation) const { return social->CallsTo(operation).size(); }

    std::shared_ptr<ScriptedSocialBackend> social;
    Ref<FacebookService> service;
    std::vector<bool> logins;
};

// One invitation takes three answers, one per frame: login, request, query. All are queued up
// front, and the counts between the frames show that each call goes out only after the answer
// before it.
TEST_F(FacebookServiceTest, AnInviteWhileLoggedOutLogsInSendsOneInviteAndALaterLoginSendsNothing) {
    ASSERT_TRUE(registered);
    StartService();
    auto screen = AddScreen();
    social->QueueSuccess(SocialBackend::kLogIn, R"({"logged_in":true})");
    social->QueueSuccess(SocialBackend::kAppRequest, R"({"request":"555","to":["42"]})");
    social->QueueSuccess(SocialBackend::kGraphQuery, R"({"to":{"name":"Bea","id":"42"}})");

    service->InviteFriend(screen->gameObject());
    // The login is requested inside InviteFriend itself, while the invitation waits as the pending
    // action.
    EXPECT_EQ(FacebookService::pendingAction, FacebookService::kInviteAction);
    EXPECT_EQ(Calls(SocialBackend::kLogIn), 1u);
    EXPECT_EQ(Calls(SocialBackend::kAppRequest), 0u);

    Frames(1);  // the login succeeds and the invite runs
    EXPECT_EQ(logins, std::vector<bool>{true});
    EXPECT_EQ(FacebookService::pendingAction, "");
    ASSERT_EQ(Calls(SocialBackend::kAppRequest), 1u);
    EXPECT_EQ(social->CallsTo(SocialBackend::kAppRequest)[0].details["maxRecipients"], 1);

    Frames(1);  // the request names one friend: ask who it is
    ASSERT_EQ(Calls(SocialBackend::kGraphQuery), 1u);
    // The path joins the request id and the friend's id from the previous answer: 555 and 42 give
    // /555_42.
    EXPECT_EQ(social->CallsTo(SocialBackend::kGraphQuery)[0].details["path"], "/555_42");

    Frames(1);
    ASSERT_EQ(screen->friends.size(), 1u);
    EXPECT_EQ(screen->friends[0], (InvitedFriend{{"name", "Bea"}, {"id", "42"}}));
    EXPECT_EQ(screen->failures, 0);

    social->QueueSuccess(SocialBackend::kLogIn, R"({"logged_in":true})");
    service->LogInWithReadPermissions();
    // The first invitation needed three frames from login to message, so three are enough for a
    // repeated one to show itself.
    Frames(3);
    EXPECT_EQ(logins, (std::vector<bool>{true, true}));
    EXPECT_EQ(Calls(SocialBackend::kAppRequest), 1u) << "the settled invite is not sent again";
}

// With somebody logged in, ShareLink reaches the backend within the call, with no frame in
// between. Nothing may stay pending, or the login that follows would share the link a second time.
TEST_F(FacebookServiceTest, ADirectRunSettlesThePendingAction) {
    StartService();
    social->SetLoggedIn(true);
    service->ShareLink("https://photos.example/p/1");
    EXPECT_EQ(FacebookService::pendingAction, "");
    ASSERT_EQ(Calls(SocialBackend::kShareLink), 1u);
    EXPECT_EQ(social->CallsTo(SocialBackend::kShareLink)[0].details["url"], "https://photos.example/p/1");
    EXPECT_EQ(Calls(SocialBackend::kLogIn), 0u);

    social->QueueSuccess(SocialBackend::kLogIn, R"({"logged_in":true})");
    service->LogInWithReadPermissions();
    Frames(1);
    EXPECT_EQ(Calls(SocialBackend::kShareLink), 1u);
}

TEST_F(FacebookServiceTest, ALoginRunsThePendingActionOnlyWhenItLoggedSomeoneIn) {
    struct Case {
        const char* name;
        SocialResult login;
        bool finished;
        bool shared;
        // A refused or empty login leaves the action waiting, and a login that runs it clears the
        // name.
        const char* pendingAfter;
    };
    // Two conditions are told apart here: whether the login was answered, and whether the answer
    // lets the action run. The last row answers with the bare text ok, which has no logged_in
    // member, and still counts as a login.
    const Case cases[] = {
        {"refused", SocialResult{"declined", {}, false}, false, false, "share_link"},
        {"nobody logged in", SocialResult{{}, R"({"logged_in":false})", false}, true, false, "share_link"},
        {"logged in", SocialResult{{}, R"({"logged_in":true})", false}, true, true, ""},
        {"answer without a container", SocialResult{{}, "ok", false}, true, true, ""},
    };
    StartService();
    for (const Case& c : cases) {
        // Each row has to begin logged out, since ShareLink would otherwise run at once and the
        // queued login answer would not be used.
        social->SetLoggedIn(false);
        logins.clear();
        const size_t sharesBefore = Calls(SocialBackend::kShareLink);
        social->QueueAnswer(SocialBackend::kLogIn, c.login);
        // The first two rows leave share_link pending and the next row asks again. The third row
        // still shares once, so pending actions occupy one slot and do not queue up.
        service->ShareLink("https://photos.example/p/2");
        Frames(1);
        EXPECT_EQ(logins, std::vector<bool>{c.finished}) << c.name;
        EXPECT_EQ(Calls(SocialBackend::kShareLink) - sharesBefore, c.shared ? 1u : 0u) << c.name;
        EXPECT_EQ(FacebookService::pendingAction, c.pendingAfter) << c.name;
    }
    // The row with logged_in false writes this line, so it appears once over all four rows.
    EXPECT_EQ(CountLog(LogType::Log, "without a logged-in user"), 1);
}

TEST_F(FacebookServiceTest, EveryFailedInvitationEndsWithTheFailureMessage) {
    struct Case {
        const char* name;
        SocialResult request;
        std::vector<SocialResult> queries;
        // Shows how far the invitation got: 0 means it ended at the request's answer, 1 that it
        // ended at the query for the friend.
        size_t graphQueries;
    };
    // A usable answer has a list with exactly one friend and an id that fits in a path. With the
    // id 1/../me the query path would become /1/../me_2 and point somewhere else, so no query is
    // made.
    const Case cases[] = {
        {"request refused", SocialResult{"cancelled", {}, false}, {}, 0},
        {"two friends", SocialResult{{}, R"({"request":"1","to":["2","3"]})", false}, {}, 0},
        {"no friend list", SocialResult{{}, R"({"request":"1","to":"2"})", false}, {}, 0},
        {"an id that would change the path", SocialResult{{}, R"({"request":"1/../me","to":["2"]})", false}, {}, 0},
        {"malformed answer", SocialResult{{}, R"({"request":"1","to":["2]})", false}, {}, 0},
        {"query refused", SocialResult{{}, R"({"request":"1","to":["2"]})", false}, {SocialResult{"timeout", {}, false}}, 1},
        {"query without the friend", SocialResult{{}, R"({"request":"1","to":["2"]})", false},
         {SocialResult{{}, R"({"from":{}})", false}}, 1},
    };
    StartService();
    social->SetLoggedIn(true);
    for (const Case& c : cases) {
        // A new screen for each row starts its counters at zero.
        auto screen = AddScreen();
        const size_t queriesBefore = Calls(SocialBackend::kGraphQuery);
        social->QueueAnswer(SocialBackend::kAppRequest, c.request);
        for (const auto& q : c.queries) social->QueueAnswer(SocialBackend::kGraphQuery, q);
        service->InviteFriend(screen->gameObject());
        // At most two answers arrive, which leaves a frame to spare in which a second message
        // would show.
        Frames(3);
        EXPECT_EQ(screen->failures, 1) << c.name;
        EXPECT_TRUE(screen->friends.empty()) << c.name;
        EXPECT_EQ(Calls(SocialBackend::kGraphQuery) - queriesBefore, c.graphQueries) << c.name;
    }
}

// The stored first-launch key decides the count: without it the start reports two activations,
// with it one. Either way the key exists afterwards.
TEST_F(FacebookServiceTest, TheFirstRunReportsTheActivationTwice) {
    struct Case {
        bool firstRun;
        size_t activations;
    };
    for (const Case c : {Case{true, 2}, Case{false, 1}}) {
        // The row before leaves an initialised component, so each row needs a build of its own.
        Build();
        // Set before the start, because the start is what looks for the key.
        if (!c.firstRun) PlayerPrefs::SetInt(FacebookService::kFirstLaunchKey, 1);
        int initialised = 0;
        FacebookService::AddOnInitialized([&] { ++initialised; });
        StartService();
        EXPECT_EQ(Calls(SocialBackend::kActivateApp), c.activations);
        EXPECT_EQ(initialised, 1);
        EXPECT_TRUE(PlayerPrefs::HasKey(FacebookService::kFirstLaunchKey));
        // A second call takes the short way: the count goes from 2 to 3 in the first row and from
        // 1 to 2 in the second.
        service->InitOrActivate();
        EXPECT_EQ(Calls(SocialBackend::kActivateApp), c.activations + 1) << "once initialised, only the activation";
    }
}

TEST_F(FacebookServiceTest, BeforeInitialisationNothingReachesTheService) {
    EXPECT_FALSE(service->IsLoggedIn());
    // The component answers from its own state and does not even ask the backend who is logged in.
    EXPECT_EQ(social->loginStateReads(), 0);
    service->LogAppEvent("profile_deleted", {{"slot", "1"}}, 1.0f);
    service->LogInWithReadPermissions();
    EXPECT_EQ(CountLog(LogType::Warning, "Social app event failed"), 1);
    // The refusal arrives inside the call, as no frame has run since.
    EXPECT_EQ(logins, std::vector<bool>{false}) << "a login that cannot start ends as refused";

    StartService();
    service->LogSpendEvent("coins", {{"item", "fuel"}}, 2.0f);
    // The currency name is sent with a prefix, so coins becomes spend_coins, and the amount
    // travels as valueToSum.
    EXPECT_EQ(social->CallsTo(SocialBackend::kLogAppEvent).back().details,
              (json{{"name", "spend_coins"}, {"valueToSum", 2.0}, {"parameters", {{"item", "fuel"}}}}));
    social->SetLoggedIn(true);
    EXPECT_TRUE(service->IsLoggedIn());
}

// The answers are used up in this order: permissions with user_friends missing, the login that
// asks for it, permissions again, now complete, and the data.
TEST_F(FacebookServiceTest, MissingPermissionsAreAskedForAndTheCheckGoesOnToTheDataQuery) {
    StartService();
    social->SetLoggedIn(true);
    std::vector<bool> found;
    FacebookService::AddOnDataCheckFinished([&](bool f) { found.push_back(f); });
    social->QueueSuccess(SocialBackend::kGraphQuery, R"({"data":[{"public_profile":"1"}]})");
    social->QueueSuccess(SocialBackend::kLogIn, R"({"logged_in":true})");
    social->QueueSuccess(SocialBackend::kGraphQuery, R"({"data":[{"public_profile":"1","user_friends":"1"}]})");
    social->QueueSuccess(SocialBackend::kGraphQuery, R"({"data":[{"id":"7"}]})");

    service->CheckPermissions();
    Frames(1);
    // This local hides the fixture's list of login results and holds the recorded login calls
    // instead.
    const auto logins = social->CallsTo(SocialBackend::kLogIn);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].details["permissions"], json::array({"user_friends"}));
    // One frame each for the login, the repeated permission check and the data query.
    Frames(3);
    const auto queries = social->CallsTo(SocialBackend::kGraphQuery);
    ASSERT_EQ(queries.size(), 3u);
    // Index 0 is the check made before the login, so index 1 is its repeat.
    EXPECT_EQ(queries[1].details["path"], FacebookService::kPermissionsPath);
    EXPECT_EQ(queries[2].details["path"], FacebookService::kDataPath);
    EXPECT_EQ(found, std::vector<bool>{true});

    // An error says nothing about which permissions are missing, so it must not be read as an
    // empty list.
    social->QueueError(SocialBackend::kGraphQuery, "offline");
    service->CheckPermissions();
    Frames(1);
    EXPECT_EQ(social->CallsTo(SocialBackend::kLogIn).size(), 1u) << "a failed check asks for no login";
}

}  // namespace
}  // namespace longhaul
