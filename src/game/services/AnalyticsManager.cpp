/*
 * Reports game events to the analytics service, and some of them to the social service as well.
 * Start checks the service's dependencies and leads, directly or through a background fix and the
 * main-thread queue, to InitializeAnalytics, which reports the app start, sets analyticsReady and
 * flushes the waiting events. The logging methods build their parameters and pass them to Send,
 * the one exit to the sink and the service. Send checks neither the build type nor readiness, so a
 * method that must stay quiet in debug builds has to return before calling it. Only
 * LogOrQueueEvent looks at analyticsReady and holds events back; the instance, flag, queue and
 * drop count it relies on are static.
 */
#include "game/services/AnalyticsManager.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <system_error>
#include <type_traits>
#include <variant>

#include "game/core/PersistentService.h"
#include "game/services/FacebookService.h"
#include "platform/io/NumberFormat.h"
#include "platform/reflect/Reflect.h"
#include "platform/services/MainThreadQueue.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(AnalyticsManager, "AnalyticsManager", Base<MonoBehaviour>(),
                      Field("dependencyStatus", &AnalyticsManager::dependencyStatus), Field("testMode", &AnalyticsManager::testMode));

namespace {

// Function-local storage is built on first use, so the sink can be reached during static
// initialisation, whatever the order of the translation units.
AnalyticsSink& Sink() {
    static AnalyticsSink sink;
    return sink;
}

// Static state outlives the component, so each piece is put back by hand. A new static member that
// must not leak from one run into the next belongs in this list.
ResetHook resetHook([] {
    AnalyticsManager::instance.reset();
    AnalyticsManager::analyticsReady = false;
    AnalyticsManager::pendingEvents.clear();
    AnalyticsManager::droppedEvents = 0;
    Sink() = nullptr;
});

// A parameter's value as text (numbers in the C locale, shortest round-trip form).
std::string ValueText(const AnalyticsParameter& p) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            // Text must bypass NumberFormat, and the branch has to be `if constexpr`: each
            // alternative of the variant then compiles only the return that suits its type.
            if constexpr (std::is_same_v<V, std::string>) {
                return v;
            } else {
                return engine::NumberFormat::Shortest(v);
            }
        },
        p.value);
}

std::string Join(std::string_view a, std::string_view b) { return std::string(a) + std::string(b); }

// Two digits at least, with the sign in front of a negative number.
std::string TwoDigits(int value) {
    // Widening before taking the magnitude keeps the smallest int in range where long is wider
    // than int. Example: -5 gives "5", is padded to "05" and comes back as "-05"; 125 stays "125".
    const long magnitude = std::labs(static_cast<long>(value));
    std::string digits = std::to_string(magnitude);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// The local date and time: "2024-05-31 17:05".
std::string LocalDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, where localtime would hand out a shared static
    // one.
    localtime_r(&now, &local);
    char text[32];
    // A four-digit year gives 16 characters, well inside the buffer. strftime returns 0 when the
    // text does not fit, which would make the result empty.
    const std::size_t n = std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M", &local);
    return std::string(text, n);
}

// A number text as the callers pass it (surrounding blanks and a leading '+' allowed); nothing
// for any other text.
std::optional<float> ParseAmount(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // std::from_chars accepts neither leading blanks nor a '+', so both are removed first. It also
    // ignores the locale: the decimal sign is a point on every device.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text: " +12.5 " gives 12.5, while "12,5" stops at the comma
    // and gives nothing. "inf" and "nan" do parse, so the finite check has to turn them away, and
    // a number too large for float arrives here as an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The social service, when it exists and has initialised.
Ref<FacebookService> ReadySocialService() {
    Ref<FacebookService> social = FacebookService::GetInstance();
    // An empty reference stands for both a missing and an uninitialised service, so callers need a
    // single test.
    return social && social->IsReady() ? social : Ref<FacebookService>();
}

}  // namespace

// Passing an empty function switches observation off, because Send tests the sink before using it.
void AnalyticsManager::SetSink(AnalyticsSink sink) { Sink() = std::move(sink); }

// The text copy of the event is built only when a sink is set. The sink runs first and the service
// then gets the original typed parameters, not the texts.
void AnalyticsManager::Send(std::string_view name, std::span<const AnalyticsParameter> parameters) {
    if (Sink()) {
        AnalyticsEvent event{std::string(name), {}};
        for (const auto& p : parameters) event.parameters.emplace_back(p.name, ValueText(p));
        Sink()(event);
    }
    AnalyticsService::LogEvent(name, parameters);
}

void AnalyticsManager::Awake() { PersistentService::KeepFirst(*this, instance, DuplicateRemoval::Immediate); }

void AnalyticsManager::OnDestroy() {
    // A duplicate that is being destroyed also comes through here; the comparison keeps it from
    // clearing the reference to the surviving instance.
    if (instance.get() == this) instance.reset();
}

void AnalyticsManager::Start() {
    if (!AnalyticsService::configured()) {
        Debug::Log("Analytics is not configured: no events are sent");
        return;
    }
    dependencyStatus = static_cast<std::int32_t>(AnalyticsService::CheckDependencies());
    if (dependencyStatus == 0) {
        InitializeAnalytics();
        return;
    }
    // The fix completes on a worker thread; only the main thread may go on from there.
    MainThreadQueue::Install();
    // The callback carries no result, so OnDependenciesFixed asks for the status again. The
    // captured reference is tested on the main thread, just before use, because the component may
    // be gone by the time the fix completes.
    AnalyticsService::FixDependenciesAsync([self = MakeRef(this)] {
        MainThreadQueue::Post([self] {
            if (self) self->OnDependenciesFixed();
        });
    });
}

void AnalyticsManager::OnDependenciesFixed() {
    const DependencyStatus status = AnalyticsService::CheckDependencies();
    dependencyStatus = static_cast<std::int32_t>(status);
    if (status == DependencyStatus::Available) {
        InitializeAnalytics();
    } else {
        Debug::LogError(Join("Analytics is unavailable: ", DependencyStatusName(status)));
    }
}

void AnalyticsManager::InitializeAnalytics() {
    AnalyticsService::SetAnalyticsCollectionEnabled(true);
    AnalyticsService::SetUserProperty(kSignUpMethodProperty, kSignUpMethod);
    // The id is the prefix plus the language name, for example "player_German". Changing a
    // spelling in LanguageName therefore changes the reported ids.
    AnalyticsService::SetUserId(Join(kUserIdPrefix, LanguageName(Application::systemLanguage())));
    const AnalyticsParameter start{std::string(kAppOpenParameter), LocalDateTime()};
    Send(kAppOpenEvent, {&start, 1});
    // Set after the app-open event and before the flush: LogOrQueueEvent keeps queueing until the
    // app start has been sent, and sends directly from here on.
    analyticsReady = true;
    try {
        // A count of zero also re-arms the queue-full warning in LogOrQueueEvent.
        droppedEvents = 0;
        while (!pendingEvents.empty()) {
            // The event is copied and removed before it is sent, so one whose sending throws is
            // not tried again, while those behind it keep their places.
            const PendingAnalyticsEvent next = pendingEvents.front();
            pendingEvents.pop_front();
            const AnalyticsParameter value{next.parameterName, std::int64_t{next.value}};
            Send(next.name, {&value, 1});
        }
    } catch (const std::exception&) {
        // The rest stays queued.
    }
}

void AnalyticsManager::LogEvent(const std::string& name, const std::string& category, const std::string& label,
                                std::int64_t value) {
    if (Debug::isDebugBuild()) return;
    if (Ref<FacebookService> social = ReadySocialService()) {
        // The social side takes a float, which holds whole numbers exactly only up to 16777216;
        // the analytics parameter below is a double, exact up to 2^53.
        social->LogAppEvent(name, {{std::string(kSocialParameterKey), label}}, static_cast<float>(value));
    }
    // The parameter's name carries the data: category "shop" and label "open" give "shop_open",
    // with the value beside it.
    const AnalyticsParameter parameter{category + std::string(kCategorySeparator) + label, static_cast<double>(value)};
    Send(name, {&parameter, 1});
}

void AnalyticsManager::LogEventWithParameters(int minutes, int first, int second, const std::string& firstText,
                                              const std::string& secondText) {
    if (Debug::isDebugBuild()) {
        Debug::Log(Join(kDebugPrefix, kJobEvent));
        return;
    }
    // The entries pair with kJobParameters by position, so both must change together. For 125
    // minutes the first value is "02:05".
    const AnalyticsParameter parameters[] = {
        {std::string(kJobParameters[0]), TimeOfDayText(minutes)},
        {std::string(kJobParameters[1]), std::int64_t{first}},
        {std::string(kJobParameters[2]), std::int64_t{second}},
        {std::string(kJobParameters[3]), firstText},
        {std::string(kJobParameters[4]), secondText},
    };
    Send(kJobEvent, parameters);
}

void AnalyticsManager::LogEventWithParameterArray(const std::string& character, const std::string& level) {
    // The method takes the character first but sends the level first; both are strings, so a swap
    // would compile unnoticed.
    const AnalyticsParameter parameters[] = {{"level", level}, {"character", character}};
    Send(kLevelUpEvent, parameters);
}

void AnalyticsManager::LogSpendVirtualCurrency(const std::string& itemName, const std::string& currencyName,
                                               const std::string& valueText) {
    const std::string separator(kSpendLogSeparator);
    if (Debug::isDebugBuild()) {
        Debug::Log(std::string(kSpendLogPrefix) + itemName + separator + valueText + separator + currencyName);
        return;
    }
    if (Ref<FacebookService> social = ReadySocialService()) {
        // Only the social event needs a number. The analytics event below carries valueText as it
        // stands, so a text that does not parse costs just the social event.
        if (const auto amount = ParseAmount(valueText)) {
            social->LogSpendEvent(currencyName, {{std::string(kSocialItemKey), itemName}}, *amount);
        } else {
            Debug::LogWarning("Spend of '" + itemName + "': the amount '" + valueText +
                              "' is not a number; no social spend event");
        }
    }
    const AnalyticsParameter parameters[] = {
        {"item_name", itemName}, {"virtual_currency_name", currencyName}, {"value", valueText}};
    Send(kSpendEvent, parameters);
}

void AnalyticsManager::LogEarnVirtualCurrency(const std::string& currencyName, const std::string& valueText) {
    if (Debug::isDebugBuild()) {
        Debug::Log(std::string(kSpendLogPrefix) + currencyName + std::string(kSpendLogSeparator) + valueText);
        return;
    }
    const AnalyticsParameter parameters[] = {{"virtual_currency_name", currencyName}, {"value", valueText}};
    Send(kEarnEvent, parameters);
}

void AnalyticsManager::LogEventWithString(const std::string& itemName, const std::string&, const std::string&,
                                          const std::string&) {
    if (!Debug::isDebugBuild()) return;
    Debug::Log(std::string(kSpendLogPrefix) + std::string(kPurchaseEvent) + std::string(kSpendLogSeparator) + itemName);
}

// Static, so callers need no instance and may report before the manager exists.
void AnalyticsManager::LogOrQueueEvent(int value) {
    try {
        if (analyticsReady) {
            const AnalyticsParameter parameter{std::string(kQueuedEvent), std::int64_t{value}};
            Send(kQueuedEvent, {&parameter, 1});
        } else {
            // Room is made before the new event goes in. With 256 waiting, the next one removes
            // the oldest, raises droppedEvents to 1 after a single warning and brings the queue
            // back to 256; later drops are silent until a flush resets the count.
            if (pendingEvents.size() >= kMaxPendingEvents) {
                if (droppedEvents == 0) Debug::LogWarning(kQueueFullWarning);
                while (pendingEvents.size() >= kMaxPendingEvents) {
                    pendingEvents.pop_front();
                    ++droppedEvents;
                }
            }
            pendingEvents.push_back(PendingAnalyticsEvent{std::string(kQueuedEvent), std::string(kQueuedEvent), value});
        }
    } catch (const std::exception&) {
        // Analytics never stops the game.
    }
}

std::string AnalyticsManager::TimeOfDayText(int minutes) {
    // Taking the minutes off first makes the division exact. Example: 1505 leaves 65 after whole
    // days, less 5 is 60, so hour 1 and "01:05". C++ remainders keep the sign, so -65 gives
    // "-01:-05".
    const int hours = (minutes % 1440 - minutes % 60) / 60;
    return TwoDigits(hours) + ":" + TwoDigits(minutes % 60);
}

std::string_view AnalyticsManager::LanguageName(SystemLanguage language) {
    // Without a default case, compilers that check enum switches can point out a language added
    // later; the return after the switch covers values outside the enumerators.
    switch (language) {
        case SystemLanguage::Unknown: return "Unknown";
        case SystemLanguage::English: return "English";
        case SystemLanguage::German: return "German";
        case SystemLanguage::French: return "French";
        case SystemLanguage::Spanish: return "Spanish";
        case SystemLanguage::Italian: return "Italian";
        case SystemLanguage::Portuguese: return "Portuguese";
        case SystemLanguage::Russian: return "Russian";
        case SystemLanguage::Polish: return "Polish";
        case SystemLanguage::Dutch: return "Dutch";
        case SystemLanguage::Czech: return "Czech";
        case SystemLanguage::Hungarian: return "Hungarian";
        case SystemLanguage::Swedish: return "Swedish";
        case SystemLanguage::Norwegian: return "Norwegian";
        case SystemLanguage::Danish: return "Danish";
        case SystemLanguage::Finnish: return "Finnish";
        case SystemLanguage::Turkish: return "Turkish";
        case SystemLanguage::Ukrainian: return "Ukrainian";
        case SystemLanguage::Romanian: return "Romanian";
        case SystemLanguage::Japanese: return "Japanese";
        case SystemLanguage::Korean: return "Korean";
        case SystemLanguage::Chinese: return "Chinese";
        case SystemLanguage::ChineseSimplified: return "ChineseSimplified";
        case SystemLanguage::ChineseTraditional: return "ChineseTraditional";
    }
    return "Unknown";
}

}  // namespace longhaul
