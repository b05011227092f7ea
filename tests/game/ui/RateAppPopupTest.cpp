// The rate-the-app popup: launch counting and reminders, the rating flow and its panels, whose
// pause its answers undo, and the feedback request (address from configuration, escaping, cuts).
#include <gtest/gtest.h>

#include <map>

#include "game/ui/RateAppPopup.h"
#include "platform/io/Application.h"
#include "platform/io/PlayerPrefs.h"
#include "platform/services/LoopbackHttpServer.h"
#include "platform/services/ServiceConfig.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

using engine::test::HttpReply;
using engine::test::HttpRequestRecord;
using engine::test::LoopbackHttpServer;

// Objects are inactive unless asked otherwise, so the panels made with it start hidden, and a
// later activeSelf() of true means the popup opened them.
Ref<GameObject> Child(const Ref<GameObject>& parent, std::string name, bool active = false) {
    Ref<GameObject> object = GameObject::Create(std::move(name));
    object->transform()->SetParent(parent->transform(), false);
    object->SetActive(active);
    return object;
}

// Turns each percent sign and two hex digits back into one byte, so "a%26b" gives "a&b". An escape
// cut short at the end is copied as it is, and a plus sign is not read as a space.
std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Splits the query at the raw separators first and unescapes the values afterwards, so an escaped
// separator stays inside its value: "?rating=2&text=a%26b" gives rating "2" and text "a&b". A path
// without a question mark gives an empty map, and a repeated key keeps its last value.
std::map<std::string, std::string> QueryOf(const std::string& path) {
    std::map<std::string, std::string> values;
    const std::size_t start = path.find('?');
    if (start == std::string::npos) return values;
    std::string_view query = std::string_view(path).substr(start + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        values[std::string(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : Unescape(pair.substr(eq + 1));
        // The missing-separator case needs its own branch: npos + 1 wraps to 0, which would keep
        // the whole query and loop forever.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    return values;
}

// Assembles the popup with its three panels, hidden, under a canvas. Tests call the popup and
// panel methods in place of button presses, then look at which panel is open, at the stored
// preferences and at the time scale. `pausedByPopup` tells a pause made by the popup from one made
// by another window.
class RateAppPopupTest : public test::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        canvas = GameObject::Create("Canvas");
        Ref<GameObject> root = Child(canvas, std::string(RateAppPopup::kObjectName), true);
        // Sits above the popup at first, so inFront() holds only once the popup has moved itself.
        Child(canvas, "Other", true);
        popup = root->AddComponent<RateAppPopup>();
        popup->storeUrl = "https://store.example/game";
        popup->feedbackCode = 77;
        Ref<GameObject> ratingObject = Child(root, "Rating");
        popup->ratingPanel = ratingObject->AddComponent<RatingPanel>();
        popup->ratingPanel->submitButton = Child(ratingObject, "Submit");
        for (int i = 1; i <= 5; ++i) {
            // The number in the object's name is the rating its button gives. The panel's list
            // holds the "Filled" child, not the star itself, because that child is what gets
            // switched on.
            Ref<GameObject> star = Child(ratingObject, "Star_" + std::to_string(i), true);
            Ref<GameObject> filled = Child(star, "Filled");
            popup->ratingPanel->stars.push_back(filled);
            star->AddComponent<RatingStarButton>()->ratingPanel = popup->ratingPanel;
        }
        popup->feedbackPanel = Child(root, "Feedback")->AddComponent<FeedbackPanel>();
        popup->remindPanel = Child(root, "Remind")->AddComponent<RemindPanel>();
        Frames(1);
    }
    bool ratingShown() const { return popup->ratingPanel->gameObject()->activeSelf(); }
    bool feedbackShown() const { return popup->feedbackPanel->gameObject()->activeSelf(); }
    bool remindShown() const { return popup->remindPanel->gameObject()->activeSelf(); }
    bool inFront() const { return popup->transform()->GetSiblingIndex() == canvas->transform()->childCount() - 1; }
    // Replaces the service configuration in use, so it has to be called before SendFeedback.
    void ConfigureFeedback(std::string address, bool allowPlainHttp) {
        engine::ServiceConfig config;
        config.http.allowPlainHttp = allowPlainHttp;
        config.http.timeoutSeconds = 10;
        config.endpoints[std::string(RateAppPopup::kFeedbackEndpoint)] = std::move(address);
        engine::ServiceConfig::Set(config);
    }
    // Runs one frame per poll until the completion line is logged. The assertion inside only
    // leaves this helper, so callers still check the number of requests themselves.
    void AwaitFeedbackDone() {
        ASSERT_TRUE(engine::test::WaitFor([&] {
            Frames(1);
            return log().Contains(LogType::Log, "feedback request done");
        }));
    }

    Ref<GameObject> canvas;
    Ref<RateAppPopup> popup;
};

TEST_F(RateAppPopupTest, TheSecondLaunchShowsAndPausesAndLaterBringsUnpausedRemindersEveryFifth) {
    popup->RegisterLaunch();
    EXPECT_EQ(PlayerPrefs::GetInt(RateAppPopup::kLaunchCountKey), 1);
    EXPECT_FALSE(ratingShown());
    EXPECT_EQ(Time::timeScale(), 1.0f);

    popup->RegisterLaunch();
    EXPECT_TRUE(ratingShown());
    EXPECT_TRUE(popup->pausedByPopup);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(inFront());

    popup->OnLater();
    EXPECT_FALSE(ratingShown());
    EXPECT_FALSE(popup->pausedByPopup);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    std::vector<int> reminders;
    // The reminders fall on counts that leave 4 when divided by 5. Hiding the panel after each hit
    // ensures that the next one found open was opened by its own launch.
    for (int launch = 3; launch <= 15; ++launch) {
        popup->RegisterLaunch();
        if (remindShown()) {
            reminders.push_back(launch);
            EXPECT_FALSE(popup->pausedByPopup);
            EXPECT_EQ(Time::timeScale(), 1.0f);
            popup->remindPanel->Hide();
        }
    }
    EXPECT_EQ(reminders, (std::vector<int>{4, 9, 14}));
}

TEST_F(RateAppPopupTest, GoodRatingsLeadToTheStorePanelAndPoorOnesToTheForm) {
    struct Case {
        int stars;
        bool store;
    };
    // Three stars is the lowest rating that leads to the store panel; submitting without choosing
    // a star counts as 0 and leads to the form.
    for (const Case& c : {Case{3, true}, Case{4, true}, Case{5, true}, Case{1, false}, Case{2, false}, Case{0, false}}) {
        SCOPED_TRACE(c.stars);
        popup->ShowRating();
        EXPECT_FALSE(popup->ratingPanel->submitButton->activeSelf());
        // Goes from the filled child up to its star, which carries the button; the list index is
        // one less than the rating.
        if (c.stars > 0) popup->ratingPanel->stars[c.stars - 1]->transform()->parent()->gameObject()->GetComponent<RatingStarButton>()->OnPress();
        // Choosing a star fills the ones before it too: a rating of 3 switches on indices 0 to 2.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(popup->ratingPanel->stars[i]->activeSelf(), c.stars >= i + 1) << i;
        popup->ratingPanel->Submit();
        EXPECT_EQ(popup->rating, c.stars);
        EXPECT_FALSE(ratingShown());
        EXPECT_EQ(remindShown(), c.store);
        EXPECT_EQ(feedbackShown(), !c.store);
        EXPECT_TRUE(popup->pausedByPopup) << "the game stays paused";
        // Closes the open panel and ends the pause before the next rating is tried.
        popup->OnLater();
    }
}

TEST_F(RateAppPopupTest, RateNowOpensTheStoreAndTheFormsCloseBothSwitchRemindersOff) {
    popup->ShowRating();
    popup->ChooseRating(5);
    popup->remindPanel->RateNow();
    // The default of -1 tells a stored 0 from a key that was not written at all.
    EXPECT_EQ(PlayerPrefs::GetInt(RateAppPopup::kRemindKey, -1), 0);
    EXPECT_EQ(Application::openedURLs().back(), "https://store.example/game");
    EXPECT_EQ(Time::timeScale(), 1.0f);

    // Written behind the popup's back, so only a fresh read in ShowRating can turn the reminder on
    // again.
    PlayerPrefs::SetInt(RateAppPopup::kRemindKey, 1);
    popup->ShowRating();
    EXPECT_TRUE(popup->IsRemindLater()) << "read back when the flow opens";
    popup->ChooseRating(1);
    popup->feedbackPanel->Close();
    EXPECT_EQ(PlayerPrefs::GetInt(RateAppPopup::kRemindKey, -1), 0);
    EXPECT_FALSE(popup->IsRemindLater());
    EXPECT_FALSE(feedbackShown());
}

TEST_F(RateAppPopupTest, AnAnswerOverAWindowThatPausesTheGameLeavesTheGamePaused) {
    popup->remindLater = true;
    // Starting from 2 makes the next launch the third, which opens nothing, and the one after it
    // the fourth, which brings a reminder.
    PlayerPrefs::SetInt(RateAppPopup::kLaunchCountKey, 2);
    popup->RegisterLaunch();  // count 3
    manager->Pause();
    popup->RegisterLaunch();  // count 4: a reminder
    ASSERT_TRUE(remindShown());
    popup->remindPanel->Later();
    EXPECT_EQ(Time::timeScale(), 0.0f) << "the window still pauses the game";
    manager->Resume();
    EXPECT_EQ(Time::timeScale(), 1.0f);

    popup->ShowRating();
    // Here both have paused: the popup first, then the window. Answering gives up the popup's own
    // pause but must not restart time while the window's pause holds.
    manager->Pause();
    popup->OnNever();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_FALSE(popup->pausedByPopup);
}

TEST_F(RateAppPopupTest, AStarWithoutANumberAfterTheSeparatorSaysSoAndChangesNothing) {
    popup->ShowRating();
    const int warningsBefore = log().Count(LogType::Warning);
    // The names cover no separator, nothing after it, a letter after it, and a number with a
    // letter behind it. The last is refused as a whole instead of being read as 3. Each press logs
    // one warning, hence the difference of 4.
    for (const char* name : {"Star", "Star_", "Star_x", "Star_3b"}) {
        Ref<GameObject> star = Child(popup->ratingPanel->gameObject(), name, true);
        star->AddComponent<RatingStarButton>()->ratingPanel = popup->ratingPanel;
        star->GetComponent<RatingStarButton>()->OnPress();
        EXPECT_EQ(popup->ratingPanel->selectedStars, 0) << name;
    }
    EXPECT_EQ(log().Count(LogType::Warning) - warningsBefore, 4);
    EXPECT_TRUE(log().Contains(LogType::Warning, "has no number after the separator"));
}

TEST_F(RateAppPopupTest, FeedbackReachesTheServerAsThreeIntactValuesAndNeitherAddressNorLongReplyIsLogged) {
    // Declared before the server because the handler captures it by reference and must not outlive
    // it.
    std::string reply(500, 'r');
    LoopbackHttpServer server([&](const HttpRequestRecord&) { return HttpReply{200, reply}; });
    ConfigureFeedback(server.Url("/feedback"), true);
    popup->ShowRating();
    popup->ChooseRating(2);
    // The text holds both query separators, a space and a two-byte character, so a missing escape
    // would split or change the value.
    popup->SendFeedback("a&b=c \xC3\xBC");
    // The pause ends when the feedback is sent, without waiting for the server's answer.
    EXPECT_FALSE(popup->pausedByPopup);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    AwaitFeedbackDone();
    ASSERT_EQ(server.requests().size(), 1u);
    const auto values = QueryOf(server.requests()[0].path);
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"rating", "2"}, {"text", "a&b=c \xC3\xBC"}, {"code", "77"}}));
    for (const auto& entry : log().entries()) {
        EXPECT_EQ(entry.message.find("127.0.0.1"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find(std::string(201, 'r')), std::string::npos) << "the reply is cut to 200 characters";
    }
    // Together with the search for 201 characters above, this fixes the cut at exactly 200.
    EXPECT_TRUE(log().Contains(LogType::Log, std::string(200, 'r')));
}

TEST_F(RateAppPopupTest, ALongTextIsCutTo2000BytesAtACharacterBoundary) {
    LoopbackHttpServer server([](const HttpRequestRecord&) { return HttpReply{200, "ok"}; });
    ConfigureFeedback(server.Url("/feedback"), true);
    // The single leading byte puts the start of each two-byte character at an odd offset. One
    // starts at 1999 and would need byte 2000 as well, so the cut has to fall back to 1 + 2 x 999
    // = 1999.
    std::string text = "x";
    while (text.size() < 5000) text += "\xC3\xBC";
    popup->ChooseRating(1);
    popup->SendFeedback(text);
    AwaitFeedbackDone();
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string sent = QueryOf(server.requests()[0].path).at("text");
    EXPECT_EQ(sent.size(), 1999u) << "2000 bytes would split a two-byte character";
    EXPECT_EQ(sent, text.substr(0, 1999));
}

TEST_F(RateAppPopupTest, APlainOrMissingEndpointSendsNothingWithOneLine) {
    struct Case {
        std::string address;
        const char* line;
    };
    // The first address is refused because plain HTTP is not allowed in this configuration; the
    // second stands for an endpoint left empty.
    for (const Case& c : {Case{"http://feedback.example/form", "refused"}, Case{"", "no feedback endpoint"}}) {
        SCOPED_TRACE(c.address);
        const std::size_t before = log().entries().size();
        ConfigureFeedback(c.address, false);
        popup->SendFeedback("hello");
        // Gives a late second log line the chance to appear before the entries are counted.
        Frames(2);
        ASSERT_EQ(log().entries().size(), before + 1);
        EXPECT_NE(log().entries().back().message.find(c.line), std::string::npos);
        // The refusal has to say what happened without repeating the configured address.
        EXPECT_EQ(log().entries().back().message.find("feedback.example"), std::string::npos);
    }
}

}  // namespace
}  // namespace longhaul
