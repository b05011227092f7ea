/*
 * Checks that preferences and save files reach the cloud store only while a CloudScope is alive,
 * and that the local copy is kept either way. A plain folder under the test's data directory plays
 * the cloud once UseFolder has been called, so its files can be counted and compared with the
 * local ones. The last tests cover the end of a scope through an exception and the names that are
 * refused.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/core/services/CloudFiles.h"
#include "game/core/services/CloudPrefs.h"
#include "platform/io/FileUtil.h"
#include "platform/io/PlayerPrefs.h"
#include "platform/services/CloudStore.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

class CloudTest : public engine::test::PlatformTest {
protected:
    std::filesystem::path CloudFolder() const { return dataDir() / "cloud-folder"; }
    // A folder that was never created counts as zero, so the tests can ask before anything has
    // been written.
    std::size_t CloudFileCount() const {
        std::size_t count = 0;
        if (std::filesystem::exists(CloudFolder())) {
            for (auto it = std::filesystem::recursive_directory_iterator(CloudFolder()); it != decltype(it)(); ++it) {
                count += it->is_regular_file() ? 1 : 0;
            }
        }
        return count;
    }
};

TEST_F(CloudTest, WithoutACloudTheStoreHoldsNothingAndDocumentsAreLocal) {
    {
        CloudScope cloud;
        CloudPrefs::SetString("name", "cloudless");
        EXPECT_EQ(CloudPrefs::GetString("name"), "cloudless");  // from the local preferences
        EXPECT_FALSE(engine::CloudStore::HasKey("name"));
        CloudFiles::WriteAllBytes(std::vector<uint8_t>{1, 2}, "doc.bin");
    }
    // Without a cloud the document lands in the data directory, under its name plus the cloud
    // suffix.
    EXPECT_TRUE(engine::FileUtil::FileExists(dataDir() / (std::string("doc.bin") + std::string(CloudFiles::cloudSuffix))));
    EXPECT_EQ(CloudFileCount(), 0u);
}

TEST_F(CloudTest, PrefsPreferTheCloudOnlyWhileItIsInUse) {
    engine::CloudStore::UseFolder(CloudFolder());
    engine::PlayerPrefs::SetInt("coins", 1);
    {
        CloudScope cloud;
        CloudPrefs::SetInt("coins", 5);
        CloudPrefs::SetFloat("ratio", 0.25f);
    }
    // Written past CloudPrefs, so that the cloud holds 9 and the local copy still 5. The value
    // read then tells which of the two was asked.
    engine::CloudStore::SetString("coins", "9");
    EXPECT_EQ(CloudPrefs::GetInt("coins"), 5);        // local copy, cloud not in use
    EXPECT_EQ(CloudPrefs::GetInt("coins", true), 9);  // forced
    {
        CloudScope cloud;
        EXPECT_EQ(CloudPrefs::GetInt("coins"), 9);
        EXPECT_FLOAT_EQ(CloudPrefs::GetFloat("ratio"), 0.25f);
        CloudPrefs::DeleteKey("coins");
        EXPECT_FALSE(CloudPrefs::HasKey("coins"));
    }
    CloudPrefs::DeleteAll();
    EXPECT_FALSE(CloudPrefs::HasKey("ratio", true));
}

TEST_F(CloudTest, ACloudRoutedSaveMirrorsTheLocalFileByteForByte) {
    engine::CloudStore::UseFolder(CloudFolder());
    // Saved locally only. The next save, inside a scope, changes the same file and copies all of
    // it, so the level reaches the cloud together with the name.
    CloudFiles::Save(int32_t{3}, "profile", "level");
    EXPECT_EQ(CloudFileCount(), 0u);  // cloud not in use: untouched
    {
        CloudScope cloud;
        CloudFiles::Save(std::string("Ann"), "profile", "name");
    }
    const auto local = engine::FileUtil::ReadAllBytes(dataDir() / "profile.sav");
    const auto cloudBytes = engine::CloudStore::ReadDocument("profile.sav" + std::string(CloudFiles::cloudSuffix));
    ASSERT_TRUE(local);
    ASSERT_TRUE(cloudBytes);
    EXPECT_EQ(*cloudBytes, *local);
    CloudScope cloud;
    EXPECT_EQ(CloudFiles::Load<int32_t>("profile", "level"), 3);
    EXPECT_EQ(CloudFiles::Load<std::string>("profile", "name"), "Ann");
}

TEST_F(CloudTest, UseCloudIsOffAgainAfterAnOperationThrows) {
    engine::CloudStore::UseFolder(CloudFolder());
    // The refused name throws while the scope is alive. Unwinding destroys the scope, which has to
    // clear both flags, or later calls would go on using the cloud.
    EXPECT_THROW(
        {
            CloudScope cloud;
            CloudFiles::Save(int32_t{1}, "../escape", "t");
        },
        std::invalid_argument);
    EXPECT_FALSE(CloudPrefs::useCloud);
    EXPECT_FALSE(CloudPrefs::cloudEnabled);
}

// A name and a tag are joined into one text such as "p.sav?tag=t". A separator inside either could
// add or alter a parameter, and a path that climbs or is absolute could leave the save folder.
TEST_F(CloudTest, NamesThatCouldChangeAnIdentifierAreRefused) {
    for (const char* name : {"a?tag=x", "a&b", "a=b", "../up", "/abs", "", "a/../../b"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(CloudFiles::SaveIdentifier(name, "t"), std::invalid_argument);
    }
    for (const char* tag : {"t&encrypt=false", "t?x", "a/b"}) {
        SCOPED_TRACE(tag);
        EXPECT_THROW(CloudFiles::SaveIdentifier("p", tag), std::invalid_argument);
    }
    EXPECT_EQ(CloudFiles::SaveIdentifier("profiles/p1", "level"), "profiles/p1.sav?tag=level");
    EXPECT_THROW(engine::CloudStore::DocumentPath("../x"), std::invalid_argument);
}

}  // namespace
}  // namespace longhaul::test
