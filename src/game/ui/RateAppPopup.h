#pragma once
// The rate-the-app popup: a star rating panel, then a store-rating panel (good ratings) or a
// feedback form (poor ones). It shows on the second counted launch, on demand, and as a reminder
// every fifth launch after "later". While its own panels are up it holds the game paused.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/time/Coroutine.h"
#include "platform/ui/InputField.h"

namespace engine {
class WebRequest;
}

namespace longhaul {

class RatingPanel : public MonoBehaviour {
public:
    // The filled-star images, stars 1..n.
    std::vector<Ref<GameObject>> stars;
    Ref<GameObject> submitButton;
    int selectedStars = 0;

    void Show();
    void Hide();
    // No stars, no submit button.
    void Reset();
    // Star i shows exactly when n >= i; then the submit button shows.
    void SetRating(int n);
    void Submit();
};

class RatingStarButton : public MonoBehaviour {
public:
    // Star objects are named with their number after this separator: "Star_3".
    static constexpr char kSeparator = '_';
    Ref<RatingPanel> ratingPanel;
    void OnPress();
};

class FeedbackPanel : public MonoBehaviour {
public:
    Ref<InputField> input;
    void Show();
    void Hide();
    void Send();
    void Close();
};

class RemindPanel : public MonoBehaviour {
public:
    void Show(bool fromRating);
    void Hide();
    void RateNow();
    void Later();
};

class RateAppPopup : public MonoBehaviour {
public:
    static constexpr std::string_view kObjectName = "RateAppPopup";
    static constexpr std::string_view kLaunchCountKey = "RateApp.LaunchCount";
    static constexpr std::string_view kRemindKey = "RateApp.Remind";
    // The configured endpoint names: the feedback address and its three query keys.
    static constexpr std::string_view kFeedbackEndpoint = "feedback";
    static constexpr std::string_view kRatingKeyName = "feedback.ratingKey";
    static constexpr std::string_view kTextKeyName = "feedback.textKey";
    static constexpr std::string_view kCodeKeyName = "feedback.codeKey";
    static constexpr std::size_t kMaxFeedbackBytes = 2000;
    static constexpr std::size_t kMaxLoggedResponse = 200;

    int launchCount = 0;
    int feedbackCode = 0;
    std::string storeUrl;
    Ref<RatingPanel> ratingPanel;
    Ref<FeedbackPanel> feedbackPanel;
    Ref<RemindPanel> remindPanel;
    bool remindLater = false;
    int rating = 0;
    // True exactly while the popup itself holds the pause (a reminder does not pause).
    bool pausedByPopup = false;
    // The game manager's name for the same flag.
    bool showing() const { return pausedByPopup; }

    // The popup on the active object named kObjectName, cached; none when there is none.
    static Ref<RateAppPopup> GetInstance();

    void RegisterLaunch();
    void ShowRating();
    void ChooseRating(int stars);
    void OnRateNow();
    void OnLater();
    void OnNever();
    void SendFeedback(const std::string& text);
    bool IsRemindLater() const { return remindLater; }
    // True while one of its panels (rating, feedback or reminder) is up.
    bool IsShowingPanel() const;

    // The popup's own pause: pausedByPopup and time scale 0.
    void Pause();
    // Undoes only the popup's own pause: the time scale goes back to 1 only while the game holds
    // no pause of its own.
    void Resume();
    // The names the game manager's tests use for the popup's own pause.
    void Show() { Pause(); }
    void Close() { pausedByPopup = false; }
    // Keeps the time scale at 0 while the popup holds the pause.
    void Update() override;

    // The request address for a rating, a text and the code; empty when no endpoint is
    // configured. The text is cut to kMaxFeedbackBytes at a character boundary.
    static std::string FeedbackAddress(int rating, std::string_view text, int code);
    // UTF-8 text cut to at most `bytes` bytes without splitting a character.
    static std::string_view CutUtf8(std::string_view text, std::size_t bytes);
    // UTF-8 text cut to at most that many characters.
    static std::string_view CutCharacters(std::string_view text, std::size_t characters);

private:
    IEnumerator AwaitFeedback(std::shared_ptr<engine::WebRequest> request);
    void BringToFront();
};

ENGINE_REFLECT_DECLARE(RatingPanel);
ENGINE_REFLECT_DECLARE(RatingStarButton);
ENGINE_REFLECT_DECLARE(FeedbackPanel);
ENGINE_REFLECT_DECLARE(RemindPanel);
ENGINE_REFLECT_DECLARE(RateAppPopup);

}  // namespace longhaul
