/*
 * Runs the rating dialogue from star choice to store page or feedback request. The panels and star
 * buttons hold little logic: they look up the shared RateAppPopup and pass the player's choice to
 * it, and it decides which panel follows. The chosen rating stays in the popup until SendFeedback
 * puts it in the request address. Opening the rating panel takes the pause, switching panels keeps
 * it, and each way out of the dialogue releases it through Resume. The launch count and the
 * reminder choice are stored in PlayerPrefs.
 */
#include "game/ui/RateAppPopup.h"

#include <charconv>

#include "game/core/GamePause.h"
#include "game/core/SceneSingleton.h"
#include "platform/io/Application.h"
#include "platform/io/PlayerPrefs.h"
#include "platform/services/ServiceConfig.h"
#include "platform/services/WebRequest.h"

namespace longhaul {

namespace {

void SetActive(MonoBehaviour* component, bool active) {
    if (component) component->gameObject()->SetActive(active);
}

// A configured name replaces the fallback; an empty entry counts as not configured.
std::string QueryKey(std::string_view name, std::string_view fallback) {
    std::string key = engine::ServiceConfig::Current().Endpoint(name);
    return key.empty() ? std::string(fallback) : key;
}

}  // namespace

void RatingPanel::Show() {
    gameObject()->SetActive(true);
    Reset();
}

void RatingPanel::Hide() { gameObject()->SetActive(false); }

// Hiding the submit button keeps the player from submitting before a star is chosen, while
// selectedStars is still 0.
void RatingPanel::Reset() {
    selectedStars = 0;
    if (submitButton) submitButton->SetActive(false);
    for (const Ref<GameObject>& star : stars)
        if (star) star->SetActive(false);
}

void RatingPanel::SetRating(int n) {
    selectedStars = n;
    // Index i holds star i + 1: with n = 3, indices 0 to 2 are lit and later ones are switched
    // off, so a lower second choice also clears stars.
    for (std::size_t i = 0; i < stars.size(); ++i)
        if (stars[i]) stars[i]->SetActive(n >= static_cast<int>(i) + 1);
    if (submitButton) submitButton->SetActive(true);
}

void RatingPanel::Submit() {
    if (Ref<RateAppPopup> popup = RateAppPopup::GetInstance()) popup->ChooseRating(selectedStars);
}

// The star's number comes from its object name. For "Star_3" the separator is at index 4, parsing
// starts at 5 and yields 3. The digits must reach the end of the name, so "Star_3 (1)" and "Star_"
// are both logged and ignored. The first separator counts, so an earlier underscore in the name
// makes parsing fail.
void RatingStarButton::OnPress() {
    const std::string& name = gameObject()->name();
    const std::size_t separator = name.find(kSeparator);
    int n = 0;
    const char* first = separator == std::string::npos ? nullptr : name.data() + separator + 1;
    const char* last = name.data() + name.size();
    const auto parsed = first ? std::from_chars(first, last, n) : std::from_chars_result{nullptr, std::errc::invalid_argument};
    if (!first || parsed.ec != std::errc() || parsed.ptr != last) {
        Debug::LogWarning("RatingStarButton: the star's name \"" + name + "\" has no number after the separator", this);
        return;
    }
    if (ratingPanel) ratingPanel->SetRating(n);
}

void FeedbackPanel::Show() { gameObject()->SetActive(true); }
void FeedbackPanel::Hide() { gameObject()->SetActive(false); }

void FeedbackPanel::Send() {
    if (Ref<RateAppPopup> popup = RateAppPopup::GetInstance()) popup->SendFeedback(input ? input->text() : std::string());
}

void FeedbackPanel::Close() {
    if (Ref<RateAppPopup> popup = RateAppPopup::GetInstance()) popup->OnNever();
}

void RemindPanel::Show(bool) { gameObject()->SetActive(true); }
void RemindPanel::Hide() { gameObject()->SetActive(false); }

void RemindPanel::RateNow() {
    if (Ref<RateAppPopup> popup = RateAppPopup::GetInstance()) popup->OnRateNow();
}

void RemindPanel::Later() {
    if (Ref<RateAppPopup> popup = RateAppPopup::GetInstance()) popup->OnLater();
}

Ref<RateAppPopup> RateAppPopup::GetInstance() {
    return FindCachedByName(StaticInstanceSlot<RateAppPopup>(), kObjectName);
}

// A panel under an inactive parent does not count as showing, even if its own active flag is set.
bool RateAppPopup::IsShowingPanel() const {
    auto up = [](const auto& panel) { return panel && panel->gameObject()->activeInHierarchy(); };
    return up(ratingPanel) || up(feedbackPanel) || up(remindPanel);
}

void RateAppPopup::BringToFront() { transform()->SetAsLastSibling(); }

void RateAppPopup::Pause() {
    pausedByPopup = true;
    Time::SetTimeScale(0.0f);
}

// The flag is cleared even while the game holds its own pause. Otherwise Update would keep forcing
// the scale to 0 after the game lets go.
void RateAppPopup::Resume() {
    pausedByPopup = false;
    if (!GamePause::IsHeldByGame()) Time::SetTimeScale(1.0f);
}

// Other code may raise the time scale while the popup is up; the next Update puts it back to 0.
// Whoever ends the pause must therefore clear the flag as well as restore the scale.
void RateAppPopup::Update() {
    if (pausedByPopup && Time::timeScale() != 0.0f) Time::SetTimeScale(0.0f);
}

// The first launch stores 1; the second reads it, stores 2 and opens the rating panel with a
// pause.
void RateAppPopup::RegisterLaunch() {
    if (PlayerPrefs::HasKey(kLaunchCountKey)) {
        launchCount = PlayerPrefs::GetInt(kLaunchCountKey) + 1;
        PlayerPrefs::SetInt(kLaunchCountKey, launchCount);
        if (launchCount == 2) {
            if (ratingPanel) ratingPanel->Show();
            Pause();
            BringToFront();
        }
    } else {
        PlayerPrefs::SetInt(kLaunchCountKey, 1);
        launchCount = 1;
    }
    // The reminder falls on launches 4, 9, 14 and so on: 4 + 1 is divisible by 5. Launch 2 gives
    // 3, so one call never opens both panels.
    if (remindLater && (launchCount + 1) % 5 == 0) {
        if (remindPanel) remindPanel->Show(false);
        BringToFront();
    }
}

// All panels are closed first, so a feedback or reminder panel left open cannot stay up beside the
// rating panel.
void RateAppPopup::ShowRating() {
    rating = 0;
    SetActive(ratingPanel.get(), false);
    SetActive(feedbackPanel.get(), false);
    SetActive(remindPanel.get(), false);
    remindLater = PlayerPrefs::HasKey(kRemindKey) && PlayerPrefs::GetInt(kRemindKey) != 0;
    if (ratingPanel) ratingPanel->Show();
    Pause();
}

// Three stars or more lead to the reminder panel, two or fewer to the feedback form. The pause is
// not released here, because the dialogue goes on in the next panel.
void RateAppPopup::ChooseRating(int stars) {
    if (ratingPanel) ratingPanel->Hide();
    rating = stars;
    if (stars > 2) {
        if (remindPanel) remindPanel->Show(true);
    } else if (feedbackPanel) {
        feedbackPanel->Show();
    }
}

void RateAppPopup::OnRateNow() {
    if (remindPanel) remindPanel->Hide();
    Resume();
    remindLater = false;
    PlayerPrefs::SetInt(kRemindKey, 0);
    Application::OpenURL(storeUrl);
}

// The choice is written to PlayerPrefs as well as the field, so ShowRating can restore it in a
// later session.
void RateAppPopup::OnLater() {
    remindLater = true;
    PlayerPrefs::SetInt(kRemindKey, 1);
    SetActive(ratingPanel.get(), false);
    SetActive(feedbackPanel.get(), false);
    SetActive(remindPanel.get(), false);
    Resume();
}

void RateAppPopup::OnNever() {
    remindLater = false;
    PlayerPrefs::SetInt(kRemindKey, 0);
    if (feedbackPanel) feedbackPanel->Hide();
    Resume();
}

// Reading text[end] is in range because shorter text has already returned. Example: "aé" is three
// bytes; cut to 2, index 2 is the second byte of "é", so end steps back to 1 and "a" remains.
std::string_view RateAppPopup::CutUtf8(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    // Step back over continuation bytes to the start of the character that would be split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Continuation bytes are skipped, so the count is of code points. For "aéb" cut to 2, the third
// lead byte is at index 3 and the first three bytes, "aé", are returned.
std::string_view RateAppPopup::CutCharacters(std::string_view text, std::size_t characters) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count++ == characters) return text.substr(0, i);
    }
    return text;
}

std::string RateAppPopup::FeedbackAddress(int rating, std::string_view text, int code) {
    const std::string endpoint = engine::ServiceConfig::Current().Endpoint(kFeedbackEndpoint);
    if (endpoint.empty()) return {};
    using engine::WebRequest;
    // The text is cut before it is escaped, so the limit applies to the raw bytes and the cut
    // cannot land inside a percent escape. The escaped text can be longer than kMaxFeedbackBytes.
    return endpoint + "?" + QueryKey(kRatingKeyName, "rating") + "=" + WebRequest::EscapeQueryComponent(std::to_string(rating)) +
           "&" + QueryKey(kTextKeyName, "text") + "=" + WebRequest::EscapeQueryComponent(CutUtf8(text, kMaxFeedbackBytes)) + "&" +
           QueryKey(kCodeKeyName, "code") + "=" + WebRequest::EscapeQueryComponent(std::to_string(code));
}

// The form closes and the pause ends before the address is checked, so the player returns to the
// game even when nothing is sent.
void RateAppPopup::SendFeedback(const std::string& text) {
    if (feedbackPanel) feedbackPanel->Hide();
    Resume();
    const std::string address = FeedbackAddress(rating, text, feedbackCode);
    if (address.empty()) {
        Debug::Log("RateAppPopup: no feedback endpoint is configured; the feedback is not sent", this);
        return;
    }
    // The address carries the player's text: it is never logged, and only a secure one is used.
    const bool secure = address.rfind("https://", 0) == 0;
    // allowPlainHttp lifts only the https requirement; CheckAddress must still return an empty
    // result, meaning no objection, in both cases.
    if ((!secure && !engine::ServiceConfig::Current().http.allowPlainHttp) || !engine::WebRequest::CheckAddress(address).empty()) {
        Debug::LogWarning("RateAppPopup: the feedback endpoint is refused (it must be an https:// address); the feedback is not sent", this);
        return;
    }
    StartCoroutine(AwaitFeedback(engine::WebRequest::Get(address)));
}

// The request is taken by value, so the coroutine shares ownership of it for as long as it waits.
IEnumerator RateAppPopup::AwaitFeedback(std::shared_ptr<engine::WebRequest> request) {
    co_yield request;
    Debug::Log("RateAppPopup: feedback request done; error: " + request->error(), this);
    if (request->error().empty()) {
        // CutCharacters returns a view into its argument, so the reply is kept in a local until
        // the log line is built.
        const std::string reply = request->text();
        Debug::Log("RateAppPopup: feedback reply: " + std::string(CutCharacters(reply, kMaxLoggedResponse)), this);
    }
}

ENGINE_REFLECT_DEFINE(RatingPanel, "RatingPanel", Base<MonoBehaviour>(), Field("stars", &RatingPanel::stars),
                      Field("submitButton", &RatingPanel::submitButton), Field("selectedStars", &RatingPanel::selectedStars));
ENGINE_REFLECT_DEFINE(RatingStarButton, "RatingStarButton", Base<MonoBehaviour>(), Field("ratingPanel", &RatingStarButton::ratingPanel));
ENGINE_REFLECT_DEFINE(FeedbackPanel, "FeedbackPanel", Base<MonoBehaviour>(), Field("input", &FeedbackPanel::input));
ENGINE_REFLECT_DEFINE(RemindPanel, "RemindPanel", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(RateAppPopup, "RateAppPopup", Base<MonoBehaviour>(), Field("launchCount", &RateAppPopup::launchCount),
                      Field("feedbackCode", &RateAppPopup::feedbackCode), Field("storeUrl", &RateAppPopup::storeUrl),
                      Field("ratingPanel", &RateAppPopup::ratingPanel), Field("feedbackPanel", &RateAppPopup::feedbackPanel),
                      Field("remindPanel", &RateAppPopup::remindPanel), Field("remindLater", &RateAppPopup::remindLater),
                      Field("rating", &RateAppPopup::rating), Field("pausedByPopup", &RateAppPopup::pausedByPopup));

}  // namespace longhaul
