// The tutorial pages of the content pack speak of the controls the desktop game has: its keys and
// a controller. None names an on-screen wheel, pedals, the map or touch gestures, which the window
// does not draw, and the first drive's page names the keys the input settings bind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace longhaul::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in, nullptr, false);
}

// Page id -> text, for every page under the pack's tutorial folder.
std::vector<std::pair<std::string, std::string>> Pages() {
    std::vector<std::pair<std::string, std::string>> pages;
    for (const auto& entry : fs::directory_iterator(fs::path(LONGHAUL_ASSETS_DIR) / "ui" / "tutorials")) {
        const json page = ReadJson(entry.path());
        if (!page.is_object() || !page.contains("fields")) continue;
        const json& fields = page.at("fields");
        pages.emplace_back(fields.value("id", entry.path().filename().string()), fields.value("text", std::string()));
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The word as a whole word of the text, in any case unless `exactCase` (key names).
bool Names(const std::string& text, const std::string& word, bool exactCase = false) {
    const auto flags = exactCase ? std::regex::ECMAScript : std::regex::ECMAScript | std::regex::icase;
    return std::regex_search(text, std::regex("\\b" + word + "\\b", flags));
}

TEST(TutorialPagesContentTest, NoPageNamesControlsTheWindowDoesNotDraw) {
    const auto pages = Pages();
    ASSERT_GE(pages.size(), 10u);
    for (const auto& [id, text] : pages) {
        for (const char* word : {"wheel", "pedals?", "map", "tap", "tilt", "swipe", "touch", "joystick"})
            EXPECT_FALSE(Names(text, word)) << "page " << id << " names '" << word << "': " << text;
    }
}

TEST(TutorialPagesContentTest, TheFirstDrivesPageNamesTheBoundKeysAndTheController) {
    const json input = ReadJson(fs::path(LONGHAUL_ASSETS_DIR) / "config" / "Input.asset.json");
    ASSERT_TRUE(input.is_object());
    std::string text;
    for (const auto& [id, pageText] : Pages())
        if (id == "first_drive") text = pageText;
    ASSERT_FALSE(text.empty());
    int keys = 0;
    for (const json& axis : input.at("fields").at("axes")) {
        const std::string name = axis.value("name", std::string());
        if (name != "Throttle" && name != "Brake" && name != "Steer" && name != "Starter") continue;
        for (const char* field : {"positiveButton", "negativeButton", "altPositiveButton", "altNegativeButton"}) {
            std::string key = axis.value(field, std::string());
            if (key.empty()) continue;
            // "UpArrow" reads "Up" on the page.
            if (key.size() > 5 && key.ends_with("Arrow")) key.resize(key.size() - 5);
            EXPECT_TRUE(Names(text, key, true)) << name << " key " << key << " missing from: " << text;
            ++keys;
        }
    }
    EXPECT_EQ(keys, 9);
    EXPECT_TRUE(Names(text, "controller")) << text;
}

}  // namespace
}  // namespace longhaul::test
