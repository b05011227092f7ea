/*
 * Keeps facts about the running program, such as its folders, language, quit request and opened
 * links, in one state object behind one mutex. A value given through a setter wins over the
 * environment, and the environment wins over built-in defaults. The data folder is worked out once
 * and remembered, while the assets folder and the language are read from the environment again on
 * each call unless overridden. A platform reset puts the whole state back to its defaults.
 */
#include "platform/io/Application.h"
#include "platform/io/DataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/core/Reset.h"
#include "platform/io/Debug.h"

#ifndef LONGHAUL_ASSETS_DIR
// A relative path, so without a folder from the build the assets are looked for under the working
// directory.
#define LONGHAUL_ASSETS_DIR "assets"
#endif
#ifndef LONGHAUL_VERSION
#define LONGHAUL_VERSION "0.0.0"
#endif

namespace engine {
namespace {

struct ApplicationState {
    std::optional<std::string> dataPath;  // resolved (or overridden) and created
    // Set only after the folder was made without an error, so a failed creation is tried again on
    // the next call.
    bool dataPathCreated = false;
    std::optional<std::string> assetsPath;
    std::optional<SystemLanguage> language;
    NetworkReachability reachability = NetworkReachability::NotReachable;
    bool playing = true;
    bool quitRequested = false;
    int exitCode = 0;
    std::vector<std::string> openedURLs;
};

// Local to the function so that it is built on first use, even when that use comes from a static
// initialiser in another source file.
std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
}

ApplicationState& State() {
    static ApplicationState state;
    return state;
}

// An environment variable's value, or nullopt when it is unset or empty.
std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

std::string DefaultDataPath() {
    if (auto dir = Env("LONGHAUL_DATA_DIR")) return *dir;
    // XDG_DATA_HOME counts only when absolute: with "data" in it the search goes on to HOME, and
    // without HOME to a folder under the working directory.
    if (auto xdg = Env("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
        return (std::filesystem::path(*xdg) / "longhaul").string();
    }
    if (auto home = Env("HOME")) return (std::filesystem::path(*home) / ".local/share/longhaul").string();
    return (std::filesystem::current_path() / "longhaul-data").string();
}

// Replacing the whole state also drops the path and language overrides, so the next call reads the
// environment again.
static ResetHook resetHook([] {
    std::lock_guard lock(Mutex());
    State() = ApplicationState{};
    Application::targetFrameRate = -1;
});

}  // namespace

std::string Application::persistentDataPath() {
    std::unique_lock lock(Mutex());
    ApplicationState& state = State();
    if (!state.dataPath) state.dataPath = DefaultDataPath();
    // A copy, because another thread may replace the stored path once the lock is released.
    const std::string path = *state.dataPath;
    if (state.dataPathCreated) return path;
    std::error_code error;
    std::filesystem::create_directories(path, error);
    state.dataPathCreated = !error;
    // Released before logging: the mutex is not recursive, so a log sink that asked Application
    // for anything would deadlock.
    lock.unlock();
    if (error) Debug::LogError("Could not create the data folder " + path + ": " + error.message());
    return path;
}

// Remembers the path but leaves dataPathCreated alone, so a later persistentDataPath call still
// creates the folder.
std::string PersistentDataPathUncreated() {
    std::lock_guard lock(Mutex());
    ApplicationState& state = State();
    if (!state.dataPath) state.dataPath = DefaultDataPath();
    return *state.dataPath;
}

void Application::SetPersistentDataPath(std::string path) {
    std::lock_guard lock(Mutex());
    State().dataPath = std::move(path);
    // The flag belonged to the old folder; left true, it would keep the new one from ever being
    // created.
    State().dataPathCreated = false;
}

std::string Application::streamingAssetsPath() {
    std::lock_guard lock(Mutex());
    if (State().assetsPath) return *State().assetsPath;
    if (auto dir = Env("LONGHAUL_ASSETS")) return *dir;
    return LONGHAUL_ASSETS_DIR;
}

void Application::SetStreamingAssetsPath(std::string path) {
    std::lock_guard lock(Mutex());
    State().assetsPath = std::move(path);
}

bool Application::isPlaying() {
    std::lock_guard lock(Mutex());
    return State().playing;
}

void Application::SetPlaying(bool playing) {
    std::lock_guard lock(Mutex());
    State().playing = playing;
}

std::string Application::version() { return LONGHAUL_VERSION; }

SystemLanguage Application::systemLanguage() {
    {
        std::lock_guard lock(Mutex());
        if (State().language) return *State().language;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // The first variable that is set decides, even if its language is not in the table:
        // LC_ALL=xx gives Unknown without a look at LANG.
        if (auto locale = Env(name)) return LanguageFromLocale(*locale);
    }
    return SystemLanguage::Unknown;
}

void Application::SetSystemLanguage(SystemLanguage language) {
    std::lock_guard lock(Mutex());
    State().language = language;
}

// Cuts off the codeset and modifier, splits at the first "_" or "-", and evens out the case.
// "pt_BR.UTF-8" becomes "pt" and "BR" and gives Portuguese; "zh-tw" becomes "zh" and "TW" and
// gives ChineseTraditional.
SystemLanguage Application::LanguageFromLocale(std::string_view locale) {
    // "ll_CC.codeset@modifier": the language, then the country.
    const std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    if (base == "C" || base == "POSIX") return SystemLanguage::English;
    const size_t split = base.find_first_of("_-");
    std::string language(base.substr(0, split));
    // Without a separator, split + 1 would wrap round to 0 and make the whole text the country, so
    // "de" would get the country "DE".
    std::string country(split == std::string_view::npos ? std::string_view{} : base.substr(split + 1));
    for (char& c : language) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (char& c : country) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;

    if (language == "zh") {
        if (country == "CN" || country == "SG") return SystemLanguage::ChineseSimplified;
        if (country == "TW" || country == "HK" || country == "MO") return SystemLanguage::ChineseTraditional;
        return SystemLanguage::Chinese;
    }
    struct Code {
        const char* code;
        SystemLanguage language;
    };
    static constexpr Code kCodes[] = {
        {"en", SystemLanguage::English},    {"de", SystemLanguage::German},    {"fr", SystemLanguage::French},
        {"es", SystemLanguage::Spanish},    {"it", SystemLanguage::Italian},   {"pt", SystemLanguage::Portuguese},
        {"ru", SystemLanguage::Russian},    {"pl", SystemLanguage::Polish},    {"nl", SystemLanguage::Dutch},
        {"cs", SystemLanguage::Czech},      {"hu", SystemLanguage::Hungarian}, {"sv", SystemLanguage::Swedish},
        {"nb", SystemLanguage::Norwegian},  {"nn", SystemLanguage::Norwegian}, {"no", SystemLanguage::Norwegian},
        {"da", SystemLanguage::Danish},     {"fi", SystemLanguage::Finnish},   {"tr", SystemLanguage::Turkish},
        {"uk", SystemLanguage::Ukrainian},  {"ro", SystemLanguage::Romanian},  {"ja", SystemLanguage::Japanese},
        {"ko", SystemLanguage::Korean},
    };
    for (const Code& code : kCodes) {
        if (language == code.code) return code.language;
    }
    return SystemLanguage::Unknown;
}

NetworkReachability Application::internetReachability() {
    std::lock_guard lock(Mutex());
    return State().reachability;
}

void Application::SetInternetReachability(NetworkReachability reachability) {
    std::lock_guard lock(Mutex());
    State().reachability = reachability;
}

// Only records the request and returns, so the caller keeps running; a second call replaces the
// exit code of the first.
void Application::Quit(int exitCode) {
    std::lock_guard lock(Mutex());
    State().quitRequested = true;
    State().exitCode = exitCode;
}

bool Application::quitRequested() {
    std::lock_guard lock(Mutex());
    return State().quitRequested;
}

int Application::quitExitCode() {
    std::lock_guard lock(Mutex());
    return State().exitCode;
}

void Application::OpenURL(std::string_view url) {
    {
        std::lock_guard lock(Mutex());
        State().openedURLs.emplace_back(url);
    }
    // Logged after the lock is released, so a sink can read openedURLs without deadlock and finds
    // this entry in it.
    Debug::Log("Application.OpenURL: " + std::string(url));
}

std::vector<std::string> Application::openedURLs() {
    std::lock_guard lock(Mutex());
    return State().openedURLs;
}

}  // namespace engine
