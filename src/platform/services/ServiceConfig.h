#pragma once
// Where the outside services go and how they behave: endpoint addresses, the log files under the
// data folder, the analytics dependency status, the HTTP policy and the safe-area view. This is
// data: read from kFileName in the content pack on first use, or set in code (tests). Nothing is
// configured by default, so every service answers "not configured" at once.
//
//     {
//       "analytics": { "logFile": "analytics.jsonl",
//                      "dependencyStatus": "UnavailableMissing", "statusAfterFix": "Available" },
//       "social":    { "logFile": "social.jsonl" },
//       "http":      { "allowPlainHttp": false, "timeoutSeconds": 30, "maxResponseBytes": 67108864 },
//       "endpoints": { "report": "https://reports.example/upload" },
//       "safeAreaView": { "width": 375, "height": 812, "scale": 3,
//                         "insets": { "top": 44, "left": 0, "bottom": 34, "right": 0 } }
//     }
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io/FileUtil.h"

namespace engine {

// The analytics service's dependency check result; 0 means usable.
enum class DependencyStatus : int {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdateRequired = 5,
    UnavailableUpdating = 6,
    UnavailableOther = 7,
};
std::string_view DependencyStatusName(DependencyStatus status);
std::optional<DependencyStatus> DependencyStatusFromName(std::string_view name);

// The native view the safe area is computed from: bounds in points, the safe-area insets in
// points (absent when the view has no safe-area support) and the content scale factor.
struct SafeAreaView {
    struct Insets {
        double top = 0.0;
        double left = 0.0;
        double bottom = 0.0;
        double right = 0.0;
    };
    double width = 0.0;
    double height = 0.0;
    std::optional<Insets> insets;
    double scale = 1.0;
};

struct ServiceConfig {
    static constexpr const char* kFileName = "services.json";

    struct Analytics {
        // Relative to the data folder; empty: analytics is not configured (reported unavailable).
        std::string logFile;
        // What the dependency check reports, and what it reports once a fix has run.
        DependencyStatus dependencyStatus = DependencyStatus::Available;
        DependencyStatus statusAfterFix = DependencyStatus::Available;
    };
    struct Social {
        // Relative to the data folder; empty: the social service never initialises.
        std::string logFile;
    };
    struct Http {
        // Plain http:// addresses are refused unless this is set (the loopback test server).
        bool allowPlainHttp = false;
        int timeoutSeconds = 30;
        std::size_t maxResponseBytes = std::size_t{64} << 20;
    };

    Analytics analytics;
    Social social;
    Http http;
    // Named addresses; the game names the ones it uses.
    std::map<std::string, std::string, std::less<>> endpoints;
    // Absent: the safe area is the whole screen.
    std::optional<SafeAreaView> safeAreaView;

    // The address of that name, or the empty text when it is not configured.
    std::string Endpoint(std::string_view name) const;

    // The configuration in force: the one set last, else the content pack's (read once; a
    // missing file is no error, a malformed one is logged and configures nothing).
    static const ServiceConfig& Current();
    static void Set(ServiceConfig config);

    // Reads the JSON form above. Unknown keys, wrong types and out-of-range values are errors.
    static FileResult<ServiceConfig> Parse(std::string_view json);
};

}  // namespace engine
