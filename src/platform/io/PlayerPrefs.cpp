#include "platform/io/PlayerPrefs.h"

#include <climits>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <variant>
#include <vector>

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
    // A prefs file that could not be parsed nor moved aside; Save must not overwrite it.
    bool unreadableFileInPlace = false;
    // The prefs file could not be read (an I/O error): it is never written over in this session.
    bool readFailed = false;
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

// A key as it can be shown in a log line, even when it is not valid UTF-8.
std::string Shown(std::string_view key) {
    return Json(std::string(key)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// One "key": value member of the file's object, as raw JSON texts.
struct RawMember {
    std::string_view key;
    std::string_view value;
};

// The members of a damaged prefs file that are still whole, read without parsing their contents:
// a value that is damaged inside (invalid UTF-8, a wrong type) does not stop the members after it.
// `complete` is true when the object closes and nothing but white space follows it.
struct Scan {
    std::vector<RawMember> members;
    bool complete = false;
};

class MemberScanner {
public:
    explicit MemberScanner(std::string_view text) : text_(text) {}

    Scan Run() {
        Scan scan;
        SkipSpace();
        if (!Take('{')) return scan;
        SkipSpace();
        if (Take('}')) return Finish(scan);
        for (;;) {
            SkipSpace();
            const size_t keyStart = pos_;
            if (!SkipString()) return scan;
            const std::string_view key = text_.substr(keyStart, pos_ - keyStart);
            SkipSpace();
            if (!Take(':')) return scan;
            SkipSpace();
            const size_t valueStart = pos_;
            if (!SkipValue()) return scan;
            scan.members.push_back({key, text_.substr(valueStart, pos_ - valueStart)});
            SkipSpace();
            if (Take(',')) continue;
            if (Take('}')) return Finish(scan);
            return scan;
        }
    }

private:
    Scan& Finish(Scan& scan) {
        SkipSpace();
        scan.complete = pos_ == text_.size();
        return scan;
    }
    bool Take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) return ++pos_, true;
        return false;
    }
    void SkipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t')) ++pos_;
    }
    // A string with its quotes; false when it does not close.
    bool SkipString() {
        if (!Take('"')) return false;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '\\') ++pos_;
            else if (c == '"') return true;
        }
        return false;
    }
    // An object, array, string or bare literal; false when it does not end before the text does.
    bool SkipValue() {
        if (pos_ >= text_.size()) return false;
        if (text_[pos_] == '"') return SkipString();
        if (text_[pos_] != '{' && text_[pos_] != '[') {
            const size_t start = pos_;
            while (pos_ < text_.size() && std::string_view(",}] \n\r\t").find(text_[pos_]) == std::string_view::npos) {
                ++pos_;
            }
            return pos_ > start && pos_ < text_.size();
        }
        int depth = 0;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                if (!SkipString()) return false;
                continue;
            }
            ++pos_;
            if (c == '{' || c == '[') ++depth;
            else if ((c == '}' || c == ']') && --depth == 0) return true;
        }
        return false;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// The keys of a prefs file. A key whose entry is invalid is dropped with one warning naming it;
// `whole` is false when the file is not a complete JSON object (keys that are whole in it are
// still returned).
struct Parsed {
    Values values;
    bool whole = false;
    std::string problem;  // why the file is not whole
};

Parsed Parse(const std::string& text, const std::filesystem::path& path) {
    Parsed parsed;
    auto keep = [&](const std::string& key, const Json& entry) {
        auto value = ParseEntry(key, entry);
        if (!value) {
            Debug::LogWarning("PlayerPrefs: dropped the " + value.error() + " in " + path.string());
            return;
        }
        parsed.values.insert_or_assign(key, std::move(*value));
    };
    const Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_discarded()) {
        if (!doc.is_object()) {
            parsed.problem = "not a JSON object";
            return parsed;
        }
        for (const auto& [key, entry] : doc.items()) keep(key, entry);
        parsed.whole = true;
        return parsed;
    }
    // Not valid JSON as a whole: keep each member that reads on its own.
    const Scan scan = MemberScanner(text).Run();
    for (const RawMember& member : scan.members) {
        const Json key = Json::parse(member.key, nullptr, false);
        const Json entry = Json::parse(member.value, nullptr, false);
        if (key.is_discarded() || !key.is_string()) {
            Debug::LogWarning("PlayerPrefs: dropped the key " + Shown(member.key) + " in " + path.string() +
                              ": it is not valid UTF-8");
        } else if (entry.is_discarded()) {
            Debug::LogWarning("PlayerPrefs: dropped the key " + Shown(key.get<std::string>()) + " in " +
                              path.string() + ": its value is not valid JSON (or not valid UTF-8)");
        } else {
            keep(key.get<std::string>(), entry);
        }
    }
    parsed.whole = scan.complete;
    if (!parsed.whole) parsed.problem = "not valid JSON";
    return parsed;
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

// Moves a prefs file that does not parse out of the way, so that it is never overwritten.
void MoveAsideUnreadable(PrefsState& state, const std::filesystem::path& path, const std::string& problem,
                         size_t keptKeys) {
    auto aside = FileUtil::MoveAside(path, "corrupt");
    state.unreadableFileInPlace = !aside;
    const std::string kept = keptKeys == 0 ? std::string("started with empty prefs")
                                           : "kept the " + std::to_string(keptKeys) + " whole keys in it";
    if (aside) {
        Debug::LogError("PlayerPrefs: could not read " + path.string() + " (" + problem + "); moved it to " +
                        aside->string() + " and " + kept);
    } else {
        Debug::LogError("PlayerPrefs: could not read " + path.string() + " (" + problem + ") and " + aside.error() +
                        "; " + kept + ", which will not be saved over it");
    }
}

void EnsureLoaded(PrefsState& state) {
    if (state.loaded) return;
    state.loaded = true;
    state.values.clear();
    const std::filesystem::path path = PrefsPath();
    if (!Exists(path)) return;
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(path, error);
    const std::uintmax_t size = regular ? std::filesystem::file_size(path, error) : 0;
    const bool tooLarge = regular && !error && size > kMaxFileBytes;
    auto text = FileUtil::ReadAllText(path, kMaxFileBytes);
    if (!text) {
        // Not a file, or too large to be one of ours: moved aside like a file that does not parse.
        if (!regular || tooLarge) return MoveAsideUnreadable(state, path, text.error(), 0);
        // A file that is there but cannot be read now may read next time: keep it as it is.
        state.readFailed = true;
        Debug::LogError("PlayerPrefs: could not read " + path.string() + " (" + text.error() +
                        "); started with empty prefs, which will not be saved over it in this session");
        return;
    }
    if (text->find_first_not_of(" \t\r\n") == std::string::npos) {
        Debug::LogWarning("PlayerPrefs: " + path.string() + " is empty; started with empty prefs");
        return;
    }
    Parsed parsed = Parse(*text, path);
    state.values = std::move(parsed.values);
    if (!parsed.whole) MoveAsideUnreadable(state, path, parsed.problem, state.values.size());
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

// Back to the state before the first use: the next use reads the file.
void Forget() {
    PrefsState& state = State();
    std::lock_guard lock(state.mutex);
    state.loaded = false;
    state.values.clear();
    state.unreadableFileInPlace = false;
    state.readFailed = false;
}

static ResetHook resetHook(Forget);

}  // namespace

void PlayerPrefs::Reload() { Forget(); }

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
    if (state.readFailed && Exists(path)) {
        Debug::LogError("PlayerPrefs.Save: not saving over " + path.string() + ", which could not be read");
        return false;
    }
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
