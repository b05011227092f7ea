/*
 * Converts between hex text and byte vectors, loads golden files, and gives save tests a fixture
 * that works in the platform's data folder. Expected bytes come from Hex, Concat or Fixture;
 * actual ones come from MemoryBytes for a memory writer or FileBytes for a file on disk, and ToHex
 * makes either readable. A failed read ends as an empty vector in both Fixture and FileBytes, but
 * only Fixture also fails the test.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/save/SaveReader.h"
#include "game/save/SaveSettings.h"
#include "game/save/SaveWriter.h"
#include "platform/io/FileUtil.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {

using Bytes = std::vector<uint8_t>;

// "7E 01 61" -> {0x7E, 0x01, 0x61}; spaces are ignored.
inline Bytes Hex(std::string_view text) {
    Bytes bytes;
    // -1 means no first digit is waiting, since 0 is a valid digit. For "7E", high becomes 7, then
    // 7 * 16 + 14 pushes 0x7E. A lone last digit is dropped.
    int high = -1;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    return bytes;
}

inline std::string ToHex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The separator goes before every byte but the first, so there is no trailing space.
        if (i) out += ' ';
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline std::filesystem::path TestDataDir() {
    // Without the variable the path is relative, so the tests must then run from the folder that
    // holds tests/data.
    if (const char* dir = std::getenv("LONGHAUL_TEST_DATA")) return dir;
    return "tests/data";
}

// A golden fixture under tests/data/save.
inline Bytes Fixture(std::string_view name) {
    auto bytes = engine::FileUtil::ReadAllBytes(TestDataDir() / "save" / std::string(name));
    // ADD_FAILURE does not stop the test, so the empty result below still reaches the caller.
    if (!bytes) ADD_FAILURE() << bytes.error();
    return bytes ? *bytes : Bytes{};
}

// Every save test starts from a clean platform with a fresh data folder.
class SaveTest : public engine::test::PlatformTest {
protected:
    std::filesystem::path PathOf(std::string_view relative) const { return dataDir() / std::string(relative); }

    // A missing or unreadable file gives an empty vector without a failure, the same as a file of
    // length zero.
    Bytes FileBytes(std::string_view relative) const {
        auto bytes = engine::FileUtil::ReadAllBytes(PathOf(relative));
        return bytes ? *bytes : Bytes{};
    }

    void WriteFile(std::string_view relative, const Bytes& bytes) const {
        // The parent folder may not exist yet in a fresh data folder.
        engine::FileUtil::CreateDirectories(PathOf(relative).parent_path());
        // A failed ASSERT returns from this function only; the calling test carries on with its
        // next line.
        ASSERT_TRUE(engine::FileUtil::WriteAllBytes(PathOf(relative), bytes));
    }

    // The bytes a memory writer produced.
    static Bytes MemoryBytes(SaveWriter& writer) { return writer.storage().ReadAllBytes(); }

    static SaveSettings Memory() { return SaveSettings(SaveLocation::Memory); }
};

}  // namespace longhaul::test
