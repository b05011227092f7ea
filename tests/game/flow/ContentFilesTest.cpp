// Every content file of the game's pack builds through the platform's loaders with the types the
// game registers: a type that a file names but no folder registers fails here, file by file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/input/InputSettings.h"
#include "platform/io/Application.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& text, std::string_view ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The content files under the pack, in a stable order.
std::vector<fs::path> ContentFiles(std::string_view ending) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(LONGHAUL_ASSETS_DIR)) {
        if (entry.is_regular_file() && EndsWith(entry.path().filename().string(), ending)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class ContentFilesTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        engine::Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    }
};

TEST_F(ContentFilesTest, EverySceneFileBuilds) {
    const std::vector<fs::path> files = ContentFiles(".scene.json");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        engine::Scene scene = engine::SceneManager::CreateScene("Check " + file.stem().string());
        std::string error;
        EXPECT_TRUE(engine::SceneFile::LoadInto(file, scene.handle(), error)) << error;
    }
}

TEST_F(ContentFilesTest, EveryPrefabFileBuilds) {
    const std::vector<fs::path> files = ContentFiles(".prefab.json");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::string error;
        EXPECT_TRUE(engine::SceneFile::LoadPrefab(file, error)) << error;
    }
}

TEST_F(ContentFilesTest, EveryDataAssetFileBuilds) {
    const std::vector<fs::path> files = ContentFiles(".asset.json");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        if (file.filename() == "Physics.asset.json") {
            // The physics settings have a reader of their own, which names the faulty field.
            engine::PhysicsSettings settings;
            EXPECT_TRUE(engine::Physics::LoadSettings(file, settings));
            continue;
        }
        if (file.filename() == "Input.asset.json") {
            // So have the input settings; a bad entry is reported and left out.
            std::vector<engine::InputAxis> axes;
            const int errors = CountLog(engine::LogType::Error);
            EXPECT_TRUE(engine::InputSettings::Load(file, axes));
            EXPECT_EQ(CountLog(engine::LogType::Error), errors);
            EXPECT_FALSE(axes.empty());
            continue;
        }
        std::string error;
        EXPECT_TRUE(engine::SceneFile::LoadDataAsset(file, error)) << error;
    }
}

TEST_F(ContentFilesTest, AFileNamingAnUnregisteredTypeFails) {
    const fs::path file = dataDir() / "Stray.asset.json";
    std::ofstream(file) << R"({ "type": "NoFolderRegistersThis", "fields": {} })";
    std::string error;
    EXPECT_FALSE(engine::SceneFile::LoadDataAsset(file, error));
    EXPECT_NE(error.find("NoFolderRegistersThis"), std::string::npos) << error;
}

}  // namespace
}  // namespace longhaul::test
