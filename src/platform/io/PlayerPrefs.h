#pragma once
#include <string>
#include <string_view>

namespace engine {

// Small typed key-value settings. Kept in memory, loaded on first use from prefs.json in the
// data folder and written back by Save. A prefs file that cannot be read is reported, moved
// aside as prefs.json.corrupt-<n>, and the game goes on with empty prefs.
class PlayerPrefs {
public:
    static constexpr const char* kFileName = "prefs.json";

    static bool HasKey(std::string_view key);
    // A missing key or a key of another type gives the default.
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    // Keys and strings must be valid UTF-8; others are refused with an error line.
    static void SetString(std::string_view key, std::string_view value);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes every key to the prefs file. On failure the old file stays as it was, an error is
    // logged and false is returned; the values stay in memory.
    static bool Save();
    // Forgets the keys in memory, unsaved changes included; the next use reads the prefs file
    // again, as a new session would.
    static void Reload();
};

}  // namespace engine
