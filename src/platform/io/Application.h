#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class RuntimePlatform { LinuxPlayer, WindowsPlayer, OSXPlayer, IPhonePlayer, Android };

enum class SystemLanguage {
    Unknown,
    English,
    German,
    French,
    Spanish,
    Italian,
    Portuguese,
    Russian,
    Polish,
    Dutch,
    Czech,
    Hungarian,
    Swedish,
    Norwegian,
    Danish,
    Finnish,
    Turkish,
    Ukrainian,
    Romanian,
    Japanese,
    Korean,
    Chinese,
    ChineseSimplified,
    ChineseTraditional,
};

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// Facts about the running program and its folders.
class Application {
public:
    // The folder for the player's data: LONGHAUL_DATA_DIR if set, else $XDG_DATA_HOME/longhaul,
    // else $HOME/.local/share/longhaul. Created on first use.
    static std::string persistentDataPath();
    static void SetPersistentDataPath(std::string path);

    // The content pack folder: LONGHAUL_ASSETS if set, else the folder given at build time.
    static std::string streamingAssetsPath();
    static void SetStreamingAssetsPath(std::string path);

    static RuntimePlatform platform() { return RuntimePlatform::LinuxPlayer; }
    static bool isEditor() { return false; }
    static bool isMobilePlatform() { return false; }
    // True while the player loop runs; the loop (or a test) sets it.
    static bool isPlaying();
    static void SetPlaying(bool playing);

    // The game's version, given at build time.
    static std::string version();
    // The engine version the save format records; its first three characters read as a number.
    static std::string engineVersion() { return "5.6.7"; }

    // Frames per second the loop aims for; -1 means as fast as the platform allows.
    static inline int targetFrameRate = -1;

    // From LC_ALL, LC_MESSAGES or LANG (the first one set), unless overridden.
    static SystemLanguage systemLanguage();
    static void SetSystemLanguage(SystemLanguage language);
    // The language a locale name such as "de_DE.UTF-8" stands for.
    static SystemLanguage LanguageFromLocale(std::string_view locale);

    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability reachability);

    // Asks the player loop to stop; the loop reads quitRequested().
    static void Quit(int exitCode = 0);
    static bool quitRequested();
    static int quitExitCode();

    // Opening links is not supported here: the request is logged and recorded.
    static void OpenURL(std::string_view url);
    static std::vector<std::string> openedURLs();
};

}  // namespace engine
