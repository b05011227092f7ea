/*
 * Turns the JSON service settings into a ServiceConfig and keeps the one in force for the process.
 * Current() fills a shared slot on first use: the content pack's file goes through Parse and
 * FromJson, and a failure to read or parse it is logged and replaced by the defaults. Small
 * checking helpers throw ConfigError at the first bad entry, which Parse turns into a failed
 * FileResult, so no half-read configuration gets out. Set() fills the slot directly and the reset
 * hook empties it. The slot has no lock, so callers on several threads must order their access.
 */
#include "platform/services/ServiceConfig.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/Reset.h"
#include "platform/io/Application.h"
#include "platform/io/Debug.h"
#include "platform/io/FileUtil.h"

namespace engine {
namespace {

using nlohmann::json;

// Indexed by the numeric value of DependencyStatus, so the order must follow the enum:
// UnavailableMissing is 3 and its name is kStatusNames[3]. A new status needs its name at the
// matching position and a larger array size.
constexpr std::array<std::string_view, 8> kStatusNames = {
    "Available",          "UnavailableDisabled",       "UnavailableInvalid",  "UnavailableMissing",
    "UnavailablePermission", "UnavailableUpdateRequired", "UnavailableUpdating", "UnavailableOther",
};

// Empty means that nothing has been loaded or set yet. The local static is built on the first
// call, so the slot does not depend on the initialisation order of other globals.
std::optional<ServiceConfig>& Slot() {
    static std::optional<ServiceConfig> slot;
    return slot;
}

// Once the slot is emptied, the next Current() reads the content pack again, and references it
// returned earlier no longer point to a live object.
ResetHook resetHook([] { Slot().reset(); });

// A configuration error; its text names the key.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Catches misspelt keys, which the optional lookups in FromJson would otherwise pass over
// silently. A key "timeout" inside "http" gives "unknown key 'http.timeout'".
void CheckKeys(const json& object, std::string_view where, std::initializer_list<std::string_view> known) {
    if (!object.is_object()) throw ConfigError(std::string(where) + " must be an object");
    for (const auto& [key, value] : object.items()) {
        bool found = false;
        for (std::string_view k : known) found = found || k == key;
        if (!found) throw ConfigError("unknown key '" + std::string(where) + "." + key + "'");
    }
}

const json& Member(const json& object, const char* key, std::string_view where) {
    if (!object.contains(key)) throw ConfigError(std::string(where) + "." + key + " is missing");
    // The const operator[] of nlohmann::json must not be given an absent key, so the contains()
    // check has to come first.
    return object[key];
}

std::string Text(const json& object, const char* key, std::string_view where) {
    const json& value = Member(object, key, where);
    if (!value.is_string()) throw ConfigError(std::string(where) + "." + key + " must be a text");
    return value.get<std::string>();
}

double Number(const json& object, const char* key, std::string_view where, double min, double max) {
    const json& value = Member(object, key, where);
    if (!value.is_number()) throw ConfigError(std::string(where) + "." + key + " must be a number");
    const double number = value.get<double>();
    // Both limits are allowed values. A NaN would pass the two comparisons, as each is false for
    // it, hence the isfinite test.
    if (!std::isfinite(number) || number < min || number > max) {
        throw ConfigError(std::string(where) + "." + key + " is out of range");
    }
    return number;
}

// A log file must stay inside the data folder.
std::string LogFile(const json& object, std::string_view where) {
    std::string path = Text(object, "logFile", where);
    if (!FileUtil::IsRelativeInside(path)) {
        throw ConfigError(std::string(where) + ".logFile must be a path inside the data folder");
    }
    return path;
}

// The name must match exactly, including case: "available" is refused.
DependencyStatus Status(const json& object, const char* key, std::string_view where) {
    const auto status = DependencyStatusFromName(Text(object, key, where));
    if (!status) throw ConfigError(std::string(where) + "." + key + " names no dependency status");
    return *status;
}

// Starts from the default values and overwrites a field when its key is present, so an empty
// object yields the defaults. A throw from a helper drops the partly filled config.
ServiceConfig FromJson(const json& doc) {
    ServiceConfig config;
    CheckKeys(doc, "services", {"analytics", "social", "http", "endpoints", "safeAreaView"});
    if (doc.contains("analytics")) {
        const json& a = doc["analytics"];
        CheckKeys(a, "analytics", {"logFile", "dependencyStatus", "statusAfterFix"});
        if (a.contains("logFile")) config.analytics.logFile = LogFile(a, "analytics");
        if (a.contains("dependencyStatus")) config.analytics.dependencyStatus = Status(a, "dependencyStatus", "analytics");
        if (a.contains("statusAfterFix")) config.analytics.statusAfterFix = Status(a, "statusAfterFix", "analytics");
    }
    if (doc.contains("social")) {
        const json& s = doc["social"];
        CheckKeys(s, "social", {"logFile"});
        if (s.contains("logFile")) config.social.logFile = LogFile(s, "social");
    }
    if (doc.contains("http")) {
        const json& h = doc["http"];
        CheckKeys(h, "http", {"allowPlainHttp", "timeoutSeconds", "maxResponseBytes"});
        if (h.contains("allowPlainHttp")) {
            if (!h["allowPlainHttp"].is_boolean()) throw ConfigError("http.allowPlainHttp must be true or false");
            config.http.allowPlainHttp = h["allowPlainHttp"].get<bool>();
        }
        // The cast cuts off a fraction, so 2.9 becomes 2. The lower limit of 1 keeps the result
        // from being 0, which libcurl would take as no time limit.
        if (h.contains("timeoutSeconds")) config.http.timeoutSeconds = static_cast<int>(Number(h, "timeoutSeconds", "http", 1, 3600));
        if (h.contains("maxResponseBytes")) {
            config.http.maxResponseBytes = static_cast<std::size_t>(Number(h, "maxResponseBytes", "http", 1, double(1u << 30)));
        }
    }
    if (doc.contains("endpoints")) {
        const json& e = doc["endpoints"];
        if (!e.is_object()) throw ConfigError("endpoints must be an object");
        // Endpoint names are free, so there is no list of known keys. The address itself is not
        // examined here; WebRequest::CheckAddress does that when a request starts.
        for (const auto& [name, value] : e.items()) config.endpoints[name] = Text(e, name.c_str(), "endpoints");
    }
    if (doc.contains("safeAreaView")) {
        const json& v = doc["safeAreaView"];
        CheckKeys(v, "safeAreaView", {"width", "height", "insets", "scale"});
        SafeAreaView view;
        // Width and height are read without a contains() test, so a safeAreaView that lacks either
        // is an error.
        view.width = Number(v, "width", "safeAreaView", 0, 1e6);
        view.height = Number(v, "height", "safeAreaView", 0, 1e6);
        if (v.contains("scale")) view.scale = Number(v, "scale", "safeAreaView", 1e-3, 100);
        if (v.contains("insets")) {
            const json& i = v["insets"];
            CheckKeys(i, "safeAreaView.insets", {"top", "left", "bottom", "right"});
            SafeAreaView::Insets insets;
            const char* where = "safeAreaView.insets";
            if (i.contains("top")) insets.top = Number(i, "top", where, 0, 1e6);
            if (i.contains("left")) insets.left = Number(i, "left", where, 0, 1e6);
            if (i.contains("bottom")) insets.bottom = Number(i, "bottom", where, 0, 1e6);
            if (i.contains("right")) insets.right = Number(i, "right", where, 0, 1e6);
            // An empty "insets" object still sets the optional, with four zeros; only leaving the
            // key out marks the view as having no safe-area support.
            view.insets = insets;
        }
        config.safeAreaView = view;
    }
    return config;
}

ServiceConfig LoadFromContentPack() {
    const std::filesystem::path file = std::filesystem::path(Application::streamingAssetsPath()) / ServiceConfig::kFileName;
    if (!FileUtil::FileExists(file)) return {};
    auto text = FileUtil::ReadAllText(file, std::size_t{1} << 20);
    if (!text) {
        Debug::LogError("The service configuration could not be read: " + text.error());
        return {};
    }
    auto parsed = ServiceConfig::Parse(*text);
    if (!parsed) {
        Debug::LogError("The service configuration " + file.string() + " is not used: " + parsed.error());
        return {};
    }
    return std::move(*parsed);
}

}  // namespace

std::string_view DependencyStatusName(DependencyStatus status) {
    // A negative value wraps to a huge index in the unsigned cast, so the one upper-bound test
    // also covers it.
    const auto index = static_cast<std::size_t>(status);
    return index < kStatusNames.size() ? kStatusNames[index] : std::string_view("Unknown");
}

std::optional<DependencyStatus> DependencyStatusFromName(std::string_view name) {
    for (std::size_t i = 0; i < kStatusNames.size(); ++i) {
        if (kStatusNames[i] == name) return static_cast<DependencyStatus>(i);
    }
    return std::nullopt;
}

std::string ServiceConfig::Endpoint(std::string_view name) const {
    const auto it = endpoints.find(name);
    return it == endpoints.end() ? std::string() : it->second;
}

const ServiceConfig& ServiceConfig::Current() {
    auto& slot = Slot();
    // Defaults returned after a failed load are stored too, so the file is not tried again until
    // the slot is emptied.
    if (!slot) slot = LoadFromContentPack();
    return *slot;
}

void ServiceConfig::Set(ServiceConfig config) { Slot() = std::move(config); }

FileResult<ServiceConfig> ServiceConfig::Parse(std::string_view text) {
    try {
        return FromJson(json::parse(text));
    } catch (const json::exception& error) {
        return FileResult<ServiceConfig>::Failure(std::string("malformed JSON: ") + error.what());
    } catch (const ConfigError& error) {
        // For {"http":{"timeoutSeconds":0}}, Number throws because 0 is below 1, and the caller
        // gets "http.timeoutSeconds is out of range".
        return FileResult<ServiceConfig>::Failure(error.what());
    }
}

}  // namespace engine
