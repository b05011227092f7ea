/*
 * Keeps one process-wide state and turns each analytics call into a JSON record, which goes to
 * JsonLinesLog or is dropped when no log file is set. The LogEvent overloads meet in SendEvent,
 * which reads the state to decide between sent and refused. CheckDependencies is what opens the
 * gate: a finished fix does not initialise the service by itself, so the caller has to check again
 * afterwards. Apart from the caller's continuation, the worker writes just the two atomics; the
 * other fields have no lock.
 */
#include "platform/services/AnalyticsService.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/core/Reset.h"
#include "platform/io/Debug.h"
#include "platform/services/JsonLinesLog.h"
#include "platform/services/MainThreadQueue.h"

namespace engine {
namespace {

using nlohmann::json;

struct AnalyticsState {
    bool initialized = false;
    bool collectionEnabled = true;
    std::map<std::string, std::string> userProperties;
    std::optional<std::string> userId;
    std::thread fixWorker;
    // Written by the worker; read by the main thread.
    std::atomic<bool> fixCompleted = false;
    // Meaningful only once fixCompleted is true.
    std::atomic<DependencyStatus> statusAfterFix = DependencyStatus::Available;

    // Destroying a std::thread that is still joinable ends the process, so the worker is waited
    // for at exit too.
    ~AnalyticsState() {
        if (fixWorker.joinable()) fixWorker.join();
    }
};

AnalyticsState& S() {
    static AnalyticsState state;
    return state;
}

// Does nothing when no fix was started or it was already joined. It must not be called from the
// fix's own continuation, since a thread cannot join itself.
void JoinWorker() {
    if (S().fixWorker.joinable()) S().fixWorker.join();
}

// A running fix may still post to the main-thread queue, so it is waited for before the queue
// is cleared.
ResetHook resetHook([] {
    JoinWorker();
    MainThreadQueue::Clear();
    AnalyticsState& s = S();
    s.initialized = false;
    s.collectionEnabled = true;
    s.userProperties.clear();
    s.userId.reset();
    // The join above means no worker can set the flag again behind this reset.
    s.fixCompleted = false;
    s.statusAfterFix = DependencyStatus::Available;
});

const std::string& LogFile() { return ServiceConfig::Current().analytics.logFile; }

// A failed write ends here as a warning, so callers never learn of it from their own result.
void Record(json line) {
    if (LogFile().empty()) return;
    if (FileStatus written = JsonLinesLog::Append(LogFile(), line); !written) {
        Debug::LogWarning("Analytics record not written: " + written.error());
    }
}

// The explicit type keeps 5 as an integer apart from 5 as a double for whoever reads the log: an
// int64 "laps" of 5 gives name "laps", type "int64", value 5.
json ParameterJson(const AnalyticsParameter& p) {
    json out{{"name", p.name}};
    std::visit(
        [&out](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>) out["type"] = "string";
            else if constexpr (std::is_same_v<V, std::int64_t>) out["type"] = "int64";
            else out["type"] = "double";
            out["value"] = v;
        },
        p.value);
    return out;
}

bool SendEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) {
    const AnalyticsState& s = S();
    json line{{"call", "LogEvent"}, {"name", std::string(name)}};
    json list = json::array();
    for (const auto& p : parameters) list.push_back(ParameterJson(p));
    line["parameters"] = std::move(list);
    line["userProperties"] = s.userProperties;
    // Null means no id was ever set; an id set to empty text is recorded as empty text.
    line["userId"] = s.userId ? json(*s.userId) : json(nullptr);
    // The first matching reason wins: an event sent before initialisation with collection off is
    // recorded as "not initialised".
    const char* refusal = !s.initialized ? "not initialised" : !s.collectionEnabled ? "collection disabled" : nullptr;
    line["status"] = refusal ? "refused" : "sent";
    if (refusal) line["reason"] = refusal;
    Record(std::move(line));
    return refusal == nullptr;
}

}  // namespace

DependencyStatus AnalyticsService::CheckDependencies() {
    AnalyticsState& s = S();
    const auto& config = ServiceConfig::Current().analytics;
    DependencyStatus status = DependencyStatus::UnavailableOther;
    // The flag is tested before the status is loaded, the reverse of the worker's store order.
    // Without a log file, even a completed fix leaves the service unavailable.
    if (!config.logFile.empty()) status = s.fixCompleted ? s.statusAfterFix.load() : config.dependencyStatus;
    // Stays set when a later check answers something else; the platform reset is what clears it.
    if (status == DependencyStatus::Available) s.initialized = true;
    return status;
}

void AnalyticsService::FixDependenciesAsync(std::function<void()> onComplete) {
    AnalyticsState& s = S();
    // Assigning over a joinable std::thread would end the process, so a second call blocks until
    // the earlier fix and its continuation are done.
    JoinWorker();
    // Read on the calling thread and captured by value, so the worker does not touch the
    // configuration.
    const auto after = ServiceConfig::Current().analytics.logFile.empty() ? DependencyStatus::UnavailableOther
                                                                          : ServiceConfig::Current().analytics.statusAfterFix;
    s.fixWorker = std::thread([after, done = std::move(onComplete)] {
        // Stored before the flag, so a reader that sees fixCompleted also sees this status.
        S().statusAfterFix = after;
        S().fixCompleted = true;
        if (done) done();
    });
}

void AnalyticsService::WaitForFix() { JoinWorker(); }

void AnalyticsService::SetAnalyticsCollectionEnabled(bool enabled) {
    S().collectionEnabled = enabled;
    Record({{"call", "SetAnalyticsCollectionEnabled"}, {"enabled", enabled}});
}

void AnalyticsService::SetUserProperty(std::string_view name, std::string_view value) {
    // Setting a name again replaces its value; events already recorded keep the old one.
    S().userProperties[std::string(name)] = std::string(value);
    Record({{"call", "SetUserProperty"}, {"name", std::string(name)}, {"value", std::string(value)}});
}

void AnalyticsService::SetUserId(std::string_view id) {
    S().userId = std::string(id);
    Record({{"call", "SetUserId"}, {"value", std::string(id)}});
}

bool AnalyticsService::LogEvent(std::string_view name) { return SendEvent(name, {}); }

bool AnalyticsService::LogEvent(std::string_view name, std::string_view parameterName, std::string_view value) {
    const AnalyticsParameter p{std::string(parameterName), std::string(value)};
    // The span points at the local p, which is enough because SendEvent copies the values into
    // JSON before it returns.
    return SendEvent(name, {&p, 1});
}

bool AnalyticsService::LogEvent(std::string_view name, std::string_view parameterName, std::int64_t value) {
    const AnalyticsParameter p{std::string(parameterName), value};
    return SendEvent(name, {&p, 1});
}

bool AnalyticsService::LogEvent(std::string_view name, std::string_view parameterName, double value) {
    const AnalyticsParameter p{std::string(parameterName), value};
    return SendEvent(name, {&p, 1});
}

bool AnalyticsService::LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) {
    return SendEvent(name, parameters);
}

bool AnalyticsService::initialized() { return S().initialized; }

bool AnalyticsService::configured() { return !LogFile().empty(); }

}  // namespace engine
