/*
 * Pairs a cloud key-value store with PlayerPrefs. The cloud holds numbers as text, so int and
 * float access goes through CloudNumber and SetCloudNumber, and a read without a usable cloud
 * value falls through to PlayerPrefs. Setters write both stores while useCloud is on, otherwise
 * just the local one.
 */
#include "game/save/CloudPrefs.h"

#include <charconv>
#include <optional>

#include "game/Platform.h"
#include "platform/io/PlayerPrefs.h"
#include "platform/io/NumberFormat.h"
#include "platform/services/CloudStore.h"

namespace longhaul {
namespace {

static engine::ResetHook useCloudReset([] { CloudPrefs::useCloud = false; });

template <class N>
std::optional<N> CloudNumber(std::string_view key, bool forceCloud) {
    if (!CloudPrefs::useCloud && !forceCloud) return std::nullopt;
    const std::optional<std::string> text = engine::CloudStore::GetString(key);
    if (!text) return std::nullopt;
    N value{};
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text has to be consumed: "7.5" read as int stops at the point and "12 " at the
    // space, so both count as no value and the caller uses PlayerPrefs. Overflow sets the error
    // and ends the same way.
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

template <class N>
void SetCloudNumber(std::string_view key, N value) {
    if (!CloudPrefs::useCloud) return;
    engine::CloudStore::SetString(key, engine::NumberFormat::Shortest(value));
}

}  // namespace

bool CloudPrefs::HasKey(std::string_view key, bool forceCloud) {
    if ((useCloud || forceCloud) && engine::CloudStore::HasKey(key)) return true;
    return PlayerPrefs::HasKey(key);
}

int CloudPrefs::GetInt(std::string_view key, bool forceCloud) {
    if (const auto value = CloudNumber<int>(key, forceCloud)) return *value;
    return PlayerPrefs::GetInt(key);
}

void CloudPrefs::SetInt(std::string_view key, int value) {
    SetCloudNumber(key, value);
    PlayerPrefs::SetInt(key, value);
}

float CloudPrefs::GetFloat(std::string_view key) {
    // Parsed as double because SetFloat widens before formatting; every finite float is exact as a
    // double, so the widening itself loses nothing.
    if (const auto value = CloudNumber<double>(key, false)) return static_cast<float>(*value);
    return PlayerPrefs::GetFloat(key);
}

void CloudPrefs::SetFloat(std::string_view key, float value) {
    SetCloudNumber(key, static_cast<double>(value));
    PlayerPrefs::SetFloat(key, value);
}

std::string CloudPrefs::GetString(std::string_view key) {
    if (useCloud) {
        if (auto value = engine::CloudStore::GetString(key)) return *value;
    }
    return PlayerPrefs::GetString(key);
}

void CloudPrefs::SetString(std::string_view key, std::string_view value) {
    if (useCloud) engine::CloudStore::SetString(key, value);
    PlayerPrefs::SetString(key, value);
}

void CloudPrefs::DeleteKey(std::string_view key) {
    if (useCloud) engine::CloudStore::Remove(key);
    PlayerPrefs::DeleteKey(key);
}

void CloudPrefs::Synchronize() {
    if (useCloud) engine::CloudStore::Synchronize();
}

void CloudPrefs::Save() { PlayerPrefs::Save(); }

void CloudPrefs::DeleteAll() {
    engine::CloudStore::RemoveAll();
    // Called on the store directly, since CloudPrefs::Synchronize does nothing while useCloud is
    // off.
    engine::CloudStore::Synchronize();
    PlayerPrefs::DeleteAll();
}

}  // namespace longhaul
