#include "platform/io/PlayerPrefs.h"

#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <variant>

#include "platform/core/Reset.h"
#include "platform/io/Application.h"
#include "platform/io/Debug.h"
#include "platform/io/FileUtil.h"

namespace engine {
namespace {

using Json = nlohmann::json;
using Value = std::variant<int, float, std::string>;
using Values = std::map<std::string, Value, std::less<>>;

// Prefs are small; anything bigger is not a prefs file.
constexpr size_t kMaxFileBytes = 16u << 20;

// Non-finite floats have no JSON number; they are written as these strings.
constexpr const char* kNaN = "NaN";
constexpr const char* kInfinity = "Infinity";
constexpr const char* kMinusInfinity = "-Infinity";

struct PrefsState {
    // Recursive so that a log sink may read prefs while a load reports a problem.
    std::recursive_mutex mutex;
    bool loaded = false;
    Values values;
    // A prefs file that could not be read nor moved aside; Save must not overwrite it.
    bool unreadableFileInPlace = false;
};

PrefsState& State() {
    static PrefsState state;
    return state;
}

std::filesystem::path PrefsPath() {
    return std::filesystem::path(Application::persistentDataPath()) / PlayerPrefs::kFileName;
}

// True when something (even a dangling link) is at `path`.
bool Exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool IsValidUtf8(std::string_view text) {
    try {
        (void)Json(std::string(text)).dump();
        return true;
    } catch (const Json::type_error&) {
        return false;
    }
}

FileResult<Value> ParseEntry(const std::string& key, const Json& entry) {
    auto bad = [&key](const std::string& why) { return FileResult<Value>::Failure("key '" + key + "': " + why); };
    if (!entry.is_object() || !entry.contains("type") || !entry.contains("value") || !entry["type"].is_string()) {
        return bad("not an object with a type and a value");
    }
    const std::string& type = entry["type"].get_ref<const std::string&>();
    const Json& value = entry["value"];
    if (type == "int") {
        if (value.is_number_integer()) {
            if (value.is_number_unsigned()) {
                if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX)) return Value(value.get<int>());
            } else if (const auto n = value.get<std::int64_t>(); n >= INT_MIN && n <= INT_MAX) {
                return Value(static_cast<int>(n));
            }
        }
        return bad("int value out of range or not an integer");
    }
    if (type == "float") {
        if (value.is_number()) return Value(static_cast<float>(value.get<double>()));
        if (value == kNaN) return Value(std::nanf(""));
        if (value == kInfinity) return Value(HUGE_VALF);
        if (value == kMinusInfinity) return Value(-HUGE_VALF);
        return bad("float value is not a number");
    }
    if (type == "string") {
        if (value.is_string()) return Value(value.get<std::string>());
        return bad("string value is not a string");
    }
    return bad("unknown type '" + type + "'");
}

FileResult<Values> Parse(const std::string& text) {
    const Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) return FileResult<Values>::Failure("not valid JSON");
    if (!doc.is_object()) return FileResult<Values>::Failure("not a JSON object");
    Values values;
    for (const auto& [key, entry] : doc.items()) {
        auto value = ParseEntry(key, entry);
        if (!value) return FileResult<Values>::Failure(value.error());
        values.emplace(key, std::move(*value));
    }
    return values;
}

std::string Serialize(const Values& values) {
    Json doc = Json::object();
    for (const auto& [key, value] : values) {
        Json entry;
        if (const int* i = std::get_if<int>(&value)) {
            entry = {{"type", "int"}, {"value", *i}};
        } else if (const float* f = std::get_if<float>(&value)) {
            // A float widened to double is written with enough digits to read back exactly.
            Json number = std::isnan(*f)   ? Json(kNaN)
                          : std::isinf(*f) ? Json(*f > 0 ? kInfinity : kMinusInfinity)
                                           : Json(static_cast<double>(*f));
            entry = {{"type", "float"}, {"value", std::move(number)}};
        } else {
            entry = {{"type", "string"}, {"value", std::get<std::string>(value)}};
        }
        doc[key] = std::move(entry);
    }
    return doc.dump(2) + "\n";
}

// Moves an unreadable prefs file out of the way so that it is never overwritten.
void MoveAsideUnreadable(PrefsState& state, const std::filesystem::path& path, const std::string& problem) {
    auto aside = FileUtil::MoveAside(path, "corrupt");
    state.unreadableFileInPlace = !aside;
    if (aside) {
        Debug::LogError("PlayerPrefs: could not read " + path.string() + " (" + problem + "); moved it to " +
                        aside->string() + " and started with empty prefs");
    } else {
        Debug::LogError("PlayerPrefs: could not read " + path.string() + " (" + problem + ") and " + aside.error() +
                        "; started with empty prefs, which will not be saved over it");
    }
}

void EnsureLoaded(PrefsState& state) {
    if (state.loaded) return;
    state.loaded = true;
    state.values.clear();
    const std::filesystem::path path = PrefsPath();
    if (!Exists(path)) return;
    auto text = FileUtil::ReadAllText(path, kMaxFileBytes);
    if (!text) return MoveAsideUnreadable(state, path, text.error());
    auto values = Parse(*text);
    if (!values) return MoveAsideUnreadable(state, path, values.error());
    state.values = std::move(*values);
}

// Runs `action` on the loaded prefs under the lock.
template <class Action>
auto WithPrefs(Action action) {
    PrefsState& state = State();
    std::lock_guard lock(state.mutex);
    EnsureLoaded(state);
    return action(state.values);
}

template <class T>
T Get(std::string_view key, T defaultValue) {
    return WithPrefs([&](const Values& values) {
        const auto it = values.find(key);
        if (it == values.end()) return defaultValue;
        const T* value = std::get_if<T>(&it->second);
        return value ? *value : defaultValue;
    });
}

void Set(std::string_view key, Value value) {
    if (!IsValidUtf8(key)) {
        Debug::LogError("PlayerPrefs: refused a key that is not valid UTF-8");
        return;
    }
    WithPrefs([&](Values& values) { values.insert_or_assign(std::string(key), std::move(value)); });
}

static ResetHook resetHook([] {
    PrefsState& state = State();
    std::lock_guard lock(state.mutex);
    state.loaded = false;
    state.values.clear();
    state.unreadableFileInPlace = false;
});

}  // namespace

bool PlayerPrefs::HasKey(std::string_view key) {
    return WithPrefs([&](const Values& values) { return values.find(key) != values.end(); });
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) { return Get(key, defaultValue); }

float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) { return Get(key, defaultValue); }

std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return Get(key, std::string(defaultValue));
}

void PlayerPrefs::SetInt(std::string_view key, int value) { Set(key, value); }

void PlayerPrefs::SetFloat(std::string_view key, float value) { Set(key, value); }

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    if (!IsValidUtf8(value)) {
        Debug::LogError("PlayerPrefs: refused the value for '" + std::string(key) + "': it is not valid UTF-8");
        return;
    }
    Set(key, std::string(value));
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    WithPrefs([&](Values& values) {
        if (const auto it = values.find(key); it != values.end()) values.erase(it);
    });
}

void PlayerPrefs::DeleteAll() {
    WithPrefs([](Values& values) { values.clear(); });
}

bool PlayerPrefs::Save() {
    PrefsState& state = State();
    std::lock_guard lock(state.mutex);
    EnsureLoaded(state);
    const std::filesystem::path path = PrefsPath();
    if (state.unreadableFileInPlace && Exists(path)) {
        // Try once more to get the unreadable file out of the way before writing.
        auto aside = FileUtil::MoveAside(path, "corrupt");
        if (!aside) {
            Debug::LogError("PlayerPrefs.Save: not saving over the unreadable " + path.string() + ": " + aside.error());
            return false;
        }
        Debug::LogError("PlayerPrefs: moved the unreadable prefs file to " + aside->string());
    }
    state.unreadableFileInPlace = false;
    if (FileStatus written = FileUtil::WriteAllText(path, Serialize(state.values)); !written) {
        Debug::LogError("PlayerPrefs.Save failed: " + written.error());
        return false;
    }
    return true;
}

}  // namespace engine
