#pragma once
// The one component through which the game reports usage events to the analytics service. It
// lives on an object of the first scenes and survives every scene load; at start it checks that
// the service is usable (fixing it in the background when not), then switches collection on,
// sets the user identity and reports the app start. Release builds send every event; debug
// builds log most of them instead (see each operation).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"
#include "platform/services/AnalyticsService.h"

namespace longhaul {

// One event as the manager hands it to the analytics service: the name and the parameters in
// order, each value as text.
struct AnalyticsEvent {
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters;
};

// Sees every event the manager sends, whether the service accepts it or not (tests, tools).
using AnalyticsSink = std::function<void(const AnalyticsEvent&)>;

// An event held back by AnalyticsManager::LogOrQueueEvent until the service is ready.
struct PendingAnalyticsEvent {
    std::string name;
    std::string parameterName;
    int value = 0;
};

class AnalyticsManager : public MonoBehaviour {
public:
    // The service's standard names.
    static constexpr std::string_view kAppOpenEvent = "app_open";
    static constexpr std::string_view kLevelUpEvent = "level_up";
    static constexpr std::string_view kSpendEvent = "spend_virtual_currency";
    static constexpr std::string_view kEarnEvent = "earn_virtual_currency";
    static constexpr std::string_view kPurchaseEvent = "ecommerce_purchase";
    static constexpr std::string_view kSignUpMethodProperty = "sign_up_method";
    // The game's own texts.
    static constexpr std::string_view kSignUpMethod = "local_profile";
    static constexpr std::string_view kUserIdPrefix = "player_";
    static constexpr std::string_view kAppOpenParameter = "start_time";
    static constexpr std::string_view kCategorySeparator = "_";
    static constexpr std::string_view kSocialParameterKey = "label";
    static constexpr std::string_view kSocialItemKey = "item";
    static constexpr std::string_view kJobEvent = "job_selected";
    static constexpr std::string_view kJobParameters[5] = {"time_of_day", "value_1", "value_2", "text_1", "text_2"};
    static constexpr std::string_view kQueuedEvent = "progress";
    // Debug-build log lines instead of events.
    static constexpr std::string_view kDebugPrefix = "Analytics (not sent): ";
    static constexpr std::string_view kSpendLogPrefix = "Spend: ";
    static constexpr std::string_view kSpendLogSeparator = " / ";

    // The service's dependency status code; 7 (unavailable for another reason) until checked.
    std::int32_t dependencyStatus = 7;
    // Set in test set-ups: the social login button then does not log in.
    bool testMode = false;

    // The surviving instance; null before the first Awake.
    static inline Ref<AnalyticsManager> instance;
    // True once InitializeAnalytics has run; never false again in a run.
    static inline bool analyticsReady = false;
    // Events held back until the service is ready, oldest first.
    static inline std::deque<PendingAnalyticsEvent> pendingEvents;
    // At most this many events wait; beyond it the oldest is dropped (one warning per run of
    // drops), so a service that never starts does not grow without bound.
    static constexpr std::size_t kMaxPendingEvents = 256;
    // Events dropped since the queue was last flushed.
    static inline std::size_t droppedEvents = 0;
    static constexpr std::string_view kQueueFullWarning =
        "Analytics is not ready and its queue is full: the oldest queued events are dropped";

    static Ref<AnalyticsManager> GetInstance() { return instance; }

    // Observes every event sent; none by default. Reset with the platform.
    static void SetSink(AnalyticsSink sink);

    // A second copy destroys its own game object at once; the first survives scene loads.
    void Awake() override;
    void OnDestroy() override;
    // Checks the service's dependencies; initialises now, or once the background fix is done.
    // Without an analytics configuration nothing is started.
    void Start() override;
    // Runs on the main thread once the background fix has completed.
    void OnDependenciesFixed();
    // Collection on, user property and id, the app-open event, then the queued events.
    void InitializeAnalytics();

    // Release: a social app event (when the social service is ready) and an analytics event with
    // one parameter named category + separator + label, carrying the value. Debug: nothing.
    void LogEvent(const std::string& name, const std::string& category, const std::string& label, std::int64_t value);
    // Release: the job event with five parameters (time of day from `minutes`, the two numbers,
    // the two texts). Debug: one log line.
    void LogEventWithParameters(int minutes, int first, int second, const std::string& firstText,
                                const std::string& secondText);
    // Every build: "level_up" with "level" and "character", in that order.
    void LogEventWithParameterArray(const std::string& character, const std::string& level);
    // Release: a social spend event (when the social service is ready and valueText is a
    // number) and "spend_virtual_currency". Debug: one log line. The analytics event is sent
    // whatever valueText holds.
    void LogSpendVirtualCurrency(const std::string& itemName, const std::string& currencyName,
                                 const std::string& valueText);
    void LogSpend(const std::string& itemName, const std::string& currencyName, const std::string& valueText) {
        LogSpendVirtualCurrency(itemName, currencyName, valueText);
    }
    // Release: "earn_virtual_currency". Debug: one log line.
    void LogEarnVirtualCurrency(const std::string& currencyName, const std::string& valueText);
    // Debug: one log line. Release: nothing.
    void LogEventWithString(const std::string& itemName, const std::string& currencyName,
                            const std::string& valueText, const std::string& transactionId);

    // Sends the progress event now when the service is ready, else queues it for the flush.
    static void LogOrQueueEvent(int value);

    // Screen tracking: accepted and ignored.
    template <class... Args>
    static void TrackEvent(Args&&...) {}
    template <class... Args>
    static void TrackEventWithValue(Args&&...) {}
    template <class... Args>
    static void TrackEventWithParameters(Args&&...) {}

    // "hh:mm" from minutes since midnight (whole days dropped; negative minutes give negative
    // parts).
    static std::string TimeOfDayText(int minutes);
    // The name of a system language, as the user id carries it.
    static std::string_view LanguageName(SystemLanguage language);

private:
    static void Send(std::string_view name, std::span<const AnalyticsParameter> parameters);
};

ENGINE_REFLECT_DECLARE(AnalyticsManager);

// A static logging facade beside the analytics wrapper; forwards to the engine's log.
struct DebugFacade {
    static void Log(std::string_view message) { Debug::Log(message); }
    static void Log(std::string_view message, const Object* context) { Debug::Log(message, context); }
    static void LogError(std::string_view message) { Debug::LogError(message); }
    static void LogError(std::string_view message, const Object* context) { Debug::LogError(message, context); }
    static void DrawRay(const Vector3& start, const Vector3& direction) { Debug::DrawRay(start, direction); }
    static void DrawRay(const Vector3& start, const Vector3& direction, const Color& color) {
        Debug::DrawRay(start, direction, color);
    }
    static void DrawRay(const Vector3& start, const Vector3& direction, const Color& color, float duration) {
        Debug::DrawRay(start, direction, color, duration);
    }
    static void DrawRay(const Vector3& start, const Vector3& direction, const Color& color, float duration,
                        bool depthTest) {
        Debug::DrawRay(start, direction, color, duration, depthTest);
    }
};

}  // namespace longhaul
