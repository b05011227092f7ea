#pragma once
// Preferences mirrored to the device's cloud key-value store (platform/services/CloudStore.h).
// Reads prefer the cloud value while the cloud is in use and the cloud holds the key; writes go to
// the cloud while it is in use and always to PlayerPrefs.
//
//   { CloudScope cloud; CloudPrefs::SetString("profile", id); }  // useCloud is off again here
#include <string>
#include <string_view>

namespace longhaul {

namespace CloudPrefs {
// Whether operations use the cloud; off at start. Set it for one operation at a time through
// CloudScope.
inline bool useCloud = false;
inline bool& cloudEnabled = useCloud;

bool HasKey(std::string_view key, bool forceCloud = false);
int GetInt(std::string_view key, bool forceCloud = false);
void SetInt(std::string_view key, int value);
float GetFloat(std::string_view key);
void SetFloat(std::string_view key, float value);
std::string GetString(std::string_view key);
void SetString(std::string_view key, std::string_view value);
void DeleteKey(std::string_view key);
void Synchronize();
void Save();
// Empties the cloud store whatever useCloud says, then the local preferences.
void DeleteAll();
}  // namespace CloudPrefs

// Turns CloudPrefs::useCloud on (or to `on`) for its lifetime and restores the previous value,
// also when the operation in between throws.
class CloudScope {
public:
    explicit CloudScope(bool on = true) : previous_(CloudPrefs::useCloud) { CloudPrefs::useCloud = on; }
    ~CloudScope() { CloudPrefs::useCloud = previous_; }
    CloudScope(const CloudScope&) = delete;
    CloudScope& operator=(const CloudScope&) = delete;

private:
    bool previous_;
};

}  // namespace longhaul
