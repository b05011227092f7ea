#pragma once
// The analytics service the game reports usage events to. Its back end here is a local recorder:
// every call (event name, ordered parameters with their types, the user properties and the user
// id in force) is appended as one JSON line to the configured file under the data folder
// (ServiceConfig::analytics.logFile); with no file configured the service is unavailable.
//
// Like the service it stands for, it accepts events only once a dependency check has found it
// available; events before that, and while collection is switched off, are refused (and recorded
// as refused, with the reason).
//
// Main thread only, except that the continuation of FixDependenciesAsync runs on the worker
// thread that performed the fix.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/services/ServiceConfig.h"

namespace engine {

// One event parameter: a text, a 64-bit integer or a double.
struct AnalyticsParameter {
    std::string name;
    std::variant<std::string, std::int64_t, double> value;
};

class AnalyticsService {
public:
    // The configured status (UnavailableOther when no log file is configured); after a fix has
    // completed, the configured status after the fix. Available initialises the service.
    static DependencyStatus CheckDependencies();

    // Runs the fix on a worker thread; when it completes, `onComplete` runs on that thread.
    static void FixDependenciesAsync(std::function<void()> onComplete);
    // Waits until a running fix and its continuation have finished (tests, shutdown).
    static void WaitForFix();

    static void SetAnalyticsCollectionEnabled(bool enabled);
    static void SetUserProperty(std::string_view name, std::string_view value);
    static void SetUserId(std::string_view id);

    // Each returns true when the event was accepted.
    static bool LogEvent(std::string_view name);
    static bool LogEvent(std::string_view name, std::string_view parameterName, std::string_view value);
    static bool LogEvent(std::string_view name, std::string_view parameterName, std::int64_t value);
    static bool LogEvent(std::string_view name, std::string_view parameterName, int value) {
        return LogEvent(name, parameterName, std::int64_t{value});
    }
    static bool LogEvent(std::string_view name, std::string_view parameterName, double value);
    static bool LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters);

    // True once a dependency check has answered Available.
    static bool initialized();
    // True when a log file is configured.
    static bool configured();
};

}  // namespace engine
