/*
 * Tests saves, preferences and documents that may live in the local data folder, in a cloud store
 * or in both, with a plain folder on disk as the cloud. Two switches decide where data goes:
 * CloudStore::UseFolder turns the back end on, and a CloudScope turns useCloud on until the scope
 * ends. Many calls also take a force argument that acts for that one call. Most checks compare the
 * raw bytes of the local file with those of the cloud document, so they hold whatever the file
 * format is.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/save/CloudFiles.h"
#include "game/save/CloudPrefs.h"
#include "game/save/ObjectFile.h"
#include "game/save/SaveTypeTable.h"
#include "platform/io/FileUtil.h"
#include "platform/io/PlayerPrefs.h"
#include "platform/services/CloudStore.h"
#include "support/PlatformFixture.h"

namespace longhaul {

// A small record stored both ways: as a save entry (through its handler) and as an object file
// (through its codec).
struct CloudRecord {
    int32_t odometer = 0;
    std::string driver;
};
ENGINE_REFLECT_CLASS(CloudRecord, "Longhaul.Tests.CloudRecord", Field("odometer", &CloudRecord::odometer),
                     Field("driver", &CloudRecord::driver));

// The two values are stored one after the other with nothing to name them, so Read must take them
// in the order Write puts them.
template <>
struct ObjectFileCodec<CloudRecord> {
    static constexpr std::string_view kTypeMark = "Longhaul.Tests.CloudRecord";
    static void Write(const CloudRecord& value, SaveWriter& writer) {
        writer.WriteInt32(value.odometer);
        writer.WriteString(value.driver);
    }
    static CloudRecord Read(SaveReader& reader) {
        CloudRecord value;
        value.odometer = reader.ReadInt32();
        value.driver = reader.ReadString();
        return value;
    }
};

namespace test {
namespace {

using Bytes = std::vector<uint8_t>;
using RecordPtr = std::shared_ptr<CloudRecord>;

// Borrows the codec's layout, so a save entry and an object file hold the same record body.
// WriteTyped dereferences the pointer at once, so the value must not be null.
class CloudRecordSaveHandler final : public TypedSaveHandler<RecordPtr> {
public:
    void WriteTyped(const RecordPtr& value, SaveWriter& writer) const override {
        ObjectFileCodec<CloudRecord>::Write(*value, writer);
    }
    RecordPtr ReadTyped(SaveReader& reader) const override {
        return std::make_shared<CloudRecord>(ObjectFileCodec<CloudRecord>::Read(reader));
    }
};

// The braces fill the fields in their declared order, so the odometer must stay the first member
// of CloudRecord.
RecordPtr Record(int32_t odometer, std::string driver) {
    return std::make_shared<CloudRecord>(CloudRecord{odometer, std::move(driver)});
}

class CloudTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        SaveTypeTable::Add(std::make_shared<CloudRecordSaveHandler>());
    }
    // A missing file gives no bytes, the same result as an empty one; CloudDocument treats a
    // missing document likewise.
    Bytes LocalFile(const std::string& name) const {
        auto bytes = engine::FileUtil::ReadAllBytes(dataDir() / name);
        return bytes ? *bytes : Bytes{};
    }
    static Bytes CloudDocument(const std::string& name) {
        return engine::CloudStore::ReadDocument(name).value_or(Bytes{});
    }
    std::filesystem::path CloudFolder() const { return dataDir() / "cloud-folder"; }
    // Iterating over a folder that does not exist would throw, so a cloud folder not made yet
    // counts as zero files. Subfolders are walked but not counted.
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

// Here useCloud is on but no folder was given to the store. Preferences fall back to the local
// ones, and the document lands in the data folder under its name plus cloudSuffix.
TEST_F(CloudTest, WithoutACloudTheStoreHoldsNothingAndDocumentsAreLocal) {
    {
        CloudScope cloud;
        CloudPrefs::SetString("name", "cloudless");
        EXPECT_EQ(CloudPrefs::GetString("name"), "cloudless");  // from the local preferences
        EXPECT_FALSE(engine::CloudStore::HasKey("name"));
        CloudFiles::WriteAllBytes(std::vector<uint8_t>{1, 2}, "doc.bin");
    }
    EXPECT_TRUE(engine::FileUtil::FileExists(dataDir() / (std::string("doc.bin") + std::string(CloudFiles::cloudSuffix))));
    EXPECT_EQ(CloudFileCount(), 0u);
}

TEST_F(CloudTest, PrefsPreferTheCloudOnlyWhileItIsInUse) {
    engine::CloudStore::UseFolder(CloudFolder());
    engine::PlayerPrefs::SetInt("coins", 1);
    {
        // A write in this scope reaches both places: the 5 is still found locally once the scope
        // has ended.
        CloudScope cloud;
        CloudPrefs::SetInt("coins", 5);
        CloudPrefs::SetFloat("ratio", 0.25f);
    }
    // Changes the cloud value alone, so that the local 5 and the cloud 9 show which place each
    // read used. The store holds text, which GetInt turns back into a number.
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
    // Runs outside any CloudScope and still clears the cloud copy, as the forced lookup after it
    // shows.
    CloudPrefs::DeleteAll();
    EXPECT_FALSE(CloudPrefs::HasKey("ratio", true));
}

// A cloud save uploads the whole save file, not just the entry being saved. The level 3 stored
// locally beforehand therefore travels to the cloud along with the name.
TEST_F(CloudTest, ACloudRoutedSaveMirrorsTheLocalFileByteForByte) {
    engine::CloudStore::UseFolder(CloudFolder());
    SaveApi::SaveToCloudFile(int32_t{3}, "profile", "level");
    EXPECT_EQ(CloudFileCount(), 0u);  // cloud not in use: untouched
    {
        CloudScope cloud;
        SaveApi::SaveToCloudFile(std::string("Ann"), "profile", "name");
    }
    EXPECT_EQ(CloudDocument("profile.sav" + std::string(CloudFiles::cloudSuffix)), LocalFile("profile.sav"));
    SaveApi::SaveToCloudFile(int32_t{4}, "profile", "level", true);  // forced
    EXPECT_EQ(CloudDocument("profile.sav" + std::string(CloudFiles::cloudSuffix)), LocalFile("profile.sav"));

    SaveApi::SaveToCloudFile(int32_t{5}, "profile", "level");  // only the local file changes
    EXPECT_EQ(SaveApi::LoadFromCloudFile<int32_t>("profile", "level"), 5);
    EXPECT_EQ(SaveApi::LoadFromCloudFile<int32_t>("profile", "level", true), 4);
    // From here to the end of the test the cloud copy wins: level is 4 there although the local
    // file already says 5.
    CloudScope cloud;
    EXPECT_EQ(SaveApi::LoadFromCloudFile<int32_t>("profile", "level"), 4);
    EXPECT_EQ(SaveApi::LoadFromCloudFile<std::string>("profile", "name"), "Ann");
}

TEST_F(CloudTest, UseCloudIsOffAgainAfterAnOperationThrows) {
    engine::CloudStore::UseFolder(CloudFolder());
    // The save throws inside the scope, so the flags can only be reset by the CloudScope
    // destructor as the stack unwinds. The scope has to sit inside the tested block for that to
    // happen before the checks below.
    EXPECT_THROW(
        {
            CloudScope cloud;
            SaveApi::SaveToCloudFile(int32_t{1}, "../escape", "t");
        },
        std::invalid_argument);
    EXPECT_FALSE(CloudPrefs::useCloud);
    EXPECT_FALSE(CloudPrefs::cloudEnabled);
}

TEST_F(CloudTest, NamesThatCouldChangeAnIdentifierAreRefused) {
    // The identifier is the name, \".sav?tag=\" and the tag joined as text, so a \"?\", \"&\" or
    // \"=\" in a name would alter how it is split. The last name looks harmless at its start, but
    // \"a/..\" is the root and the second \"..\" climbs out of it.
    for (const char* name : {"a?tag=x", "a&b", "a=b", "../up", "/abs", "", "a/../../b"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(CloudFiles::SaveIdentifier(name, "t"), std::invalid_argument);
    }
    // A slash is refused in a tag, while a name may hold one, as \"profiles/p1\" does below.
    for (const char* tag : {"t&encrypt=false", "t?x", "a/b"}) {
        SCOPED_TRACE(tag);
        EXPECT_THROW(CloudFiles::SaveIdentifier("p", tag), std::invalid_argument);
    }
    EXPECT_EQ(CloudFiles::SaveIdentifier("profiles/p1", "level"), "profiles/p1.sav?tag=level");
    EXPECT_THROW(engine::CloudStore::DocumentPath("../x"), std::invalid_argument);
}

// The local save file becomes a copy of its cloud document; the wait for a download is bounded
// and a document that does not arrive in time changes nothing.
TEST_F(CloudTest, CloudCopiesReplaceTheLocalFileWithinABoundedWait) {
    const std::string document = "truck.sav" + std::string(CloudFiles::cloudSuffix);
    // Without a cloud there is nothing to copy.
    SaveApi::SaveToCloudFile(Record(10, "local"), "truck", "r");
    EXPECT_EQ(SaveApi::CopyFromCloudFile<RecordPtr>("truck", "r"), nullptr);

    engine::CloudStore::UseFolder(CloudFolder());
    EXPECT_EQ(SaveApi::CopyFromCloudFile<RecordPtr>("truck", "r"), nullptr);  // no document yet
    SaveApi::SaveToCloudFile(Record(20, "cloud"), "truck", "r", true);
    const Bytes cloudBytes = CloudDocument(document);
    SaveApi::SaveToCloudFile(Record(30, "newer local"), "truck", "r");
    const Bytes localBytes = LocalFile("truck.sav");
    // If both copies were equal, the later checks could not tell a replaced local file from an
    // untouched one.
    ASSERT_NE(localBytes, cloudBytes);

    // Still downloading when the wait ends: a clear error, the local file as it was.
    engine::CloudStore::SetDownloadPending(document, true);
    // With a wait of zero the pending download times out at once, so the test does not have to
    // sleep.
    engine::CloudStore::SetDownloadWait(std::chrono::milliseconds(0));
    EXPECT_THROW(SaveApi::CopyFromCloudFile<RecordPtr>("truck", "r"), SaveTimeoutException);
    EXPECT_EQ(LocalFile("truck.sav"), localBytes);

    engine::CloudStore::SetDownloadPending(document, false);
    // The record comes back as 20, not the newer local 30, and the local file takes on the cloud
    // bytes: copying overwrites local progress.
    const RecordPtr copied = SaveApi::CopyFromCloudFile<RecordPtr>("truck", "r");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->odometer, 20);
    EXPECT_EQ(copied->driver, "cloud");
    EXPECT_EQ(LocalFile("truck.sav"), cloudBytes);

    engine::CloudStore::WriteDocument(document, {});  // an empty document copies nothing
    EXPECT_EQ(SaveApi::CopyFromCloudFile<RecordPtr>("truck", "r"), nullptr);
    EXPECT_EQ(LocalFile("truck.sav"), cloudBytes);
}

TEST_F(CloudTest, UploadedCopiesRestoreBesideTheLocalFile) {
    SaveApi::SaveToCloudFile(Record(7, "Ann"), "profiles/p1", "profile");
    // The result tells whether the copy reached a cloud, not whether one was made: a copy still
    // appears in the data folder.
    EXPECT_FALSE(CloudFiles::UploadFile("profiles/p1"));  // no cloud: not in the cloud
    EXPECT_EQ(CloudFiles::RestoreFromCloud<RecordPtr>("profiles/p1", "profile"), nullptr);
    // Without a cloud, documents are kept in the data folder.
    const std::string copy = "profiles/p1" + std::string(CloudFiles::kUploadSuffix);
    EXPECT_EQ(LocalFile(copy), LocalFile("profiles/p1.sav"));
    // Removes that local copy, so that a later restore can find one only by fetching it from the
    // cloud.
    ASSERT_TRUE(engine::FileUtil::Delete(dataDir() / copy));

    engine::CloudStore::UseFolder(CloudFolder());
    EXPECT_EQ(CloudFiles::RestoreFromCloud<RecordPtr>("profiles/p1", "profile"), nullptr);  // nothing uploaded
    EXPECT_TRUE(CloudFiles::UploadFile("profiles/p1"));  // whatever useCloud says
    EXPECT_EQ(CloudDocument(copy), LocalFile("profiles/p1.sav"));

    engine::CloudStore::SetDownloadPending(copy, true);
    engine::CloudStore::SetDownloadWait(std::chrono::milliseconds(0));
    // Unlike CopyFromCloudFile, which throws on a late download, RestoreFromCloud returns null and
    // logs an error. It leaves no copy behind either.
    EXPECT_EQ(CloudFiles::RestoreFromCloud<RecordPtr>("profiles/p1", "profile"), nullptr);
    EXPECT_EQ(CountLog(engine::LogType::Error, "did not download in time"), 1);
    EXPECT_FALSE(engine::FileUtil::FileExists(dataDir() / copy));

    engine::CloudStore::SetDownloadPending(copy, false);
    // The download is placed beside the save file under the upload suffix, and the record is
    // restored without replacing the save file's name.
    const RecordPtr restored = CloudFiles::RestoreFromCloud<RecordPtr>("profiles/p1", "profile");
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->odometer, 7);
    EXPECT_EQ(LocalFile(copy), LocalFile("profiles/p1.sav"));
}

// Object files go to the cloud document while the cloud is in use (or forced), else to the local
// file; each place is read back only as the type it holds.
TEST_F(CloudTest, ObjectFilesFollowTheCloudFlag) {
    engine::CloudStore::UseFolder(CloudFolder());
    CloudFiles::Save(CloudRecord{1, "local"}, "assistants.bin");
    EXPECT_EQ(CloudFileCount(), 0u);
    EXPECT_EQ(LocalFile("assistants.bin"), ObjectFile::Encode(CloudRecord{1, "local"}));
    {
        CloudScope cloud;
        EXPECT_EQ(CloudFiles::Load<CloudRecord>("assistants.bin").odometer, 1);  // no document: the local file
        CloudFiles::Save(CloudRecord{2, "cloud"}, "assistants.bin");
        EXPECT_EQ(CloudFiles::Load<CloudRecord>("assistants.bin").odometer, 2);
    }
    // The two saves went to different places: the document holds record 2, and the local file
    // still holds record 1.
    EXPECT_EQ(CloudDocument("assistants.bin" + std::string(CloudFiles::cloudSuffix)),
              ObjectFile::Encode(CloudRecord{2, "cloud"}));
    EXPECT_EQ(CloudFiles::Load<CloudRecord>("assistants.bin").odometer, 1);
    EXPECT_EQ(CloudFiles::Load<CloudRecord>("assistants.bin", true).odometer, 2);

    // A save file, or any other file, is not an object file of the record.
    SaveApi::SaveToCloudFile(Record(3, "entry"), "other", "r");
    // Three failures with three exception types: a file that exists but is no object file, a file
    // that does not exist, and a path that leaves the data folder.
    EXPECT_THROW(CloudFiles::LoadLocalBinary<CloudRecord>("other.sav"), ObjectFileException);
    EXPECT_THROW(CloudFiles::LoadLocalBinary<CloudRecord>("missing.bin"), SaveIOException);
    EXPECT_THROW(CloudFiles::SaveLocalBinary(CloudRecord{}, "../escape.bin"), std::invalid_argument);
}

TEST_F(CloudTest, SaveAndUploadCopiesTheFileOnlyWhileTheCloudIsInUseOrForced) {
    // The flags are the inputs and uploaded is the expected return value. An upload needs a back
    // end and either useCloud or force; the last case sets both of these without a back end and
    // still expects false.
    struct Case {
        const char* name;
        bool cloudBackEnd;
        bool useCloud;
        bool force;
        bool uploaded;
    };
    const Case cases[] = {
        {"cloud not in use", true, false, false, false},
        {"forced", true, false, true, true},
        {"cloud in use", true, true, false, true},
        {"no cloud on this device", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The back end is switched off before its folder is deleted, so each case starts from an
        // empty cloud. The local save file is kept from case to case.
        engine::CloudStore::UseFolder({});
        std::filesystem::remove_all(CloudFolder());
        if (c.cloudBackEnd) engine::CloudStore::UseFolder(CloudFolder());
        const std::string document = "garage/p1.sav" + std::string(CloudFiles::cloudSuffix);
        CloudScope cloud(c.useCloud);
        EXPECT_EQ(CloudFiles::SaveAndUpload(Record(120, "Ann"), "garage/p1", "record", c.force), c.uploaded);
        // The local save happens in every case, whether or not an upload follows.
        EXPECT_EQ(CloudFiles::LoadLocal<RecordPtr>("garage/p1.sav?tag=record")->odometer, 120);
        if (c.uploaded) {
            EXPECT_EQ(CloudDocument(document), LocalFile("garage/p1.sav"));
        } else if (c.cloudBackEnd) {
            EXPECT_EQ(CloudFileCount(), 0u);
        }
    }

    engine::CloudStore::UseFolder(CloudFolder());
    EXPECT_TRUE(CloudFiles::SaveListAndUpload(std::vector<int32_t>{1, 2, 3}, "garage/p1", "odometers", true));
    // The file still holds the record from the cases above as well as the new list, so the logged
    // size is that of the whole file, not of the list.
    const std::size_t size = LocalFile("garage/p1.sav").size();
    EXPECT_EQ(CountLog(engine::LogType::Log, std::to_string(size) + " bytes"), 1);
    EXPECT_EQ(CloudDocument("garage/p1.sav" + std::string(CloudFiles::cloudSuffix)), LocalFile("garage/p1.sav"));
}

TEST_F(CloudTest, LocalLoadsTestTheFilePartOfTheIdentifier) {
    // A file that is not there yields null or an empty list instead of an exception. The existence
    // test has to use the part before \"?\", since no file bears the full identifier as its name.
    EXPECT_FALSE(CloudFiles::LoadLocal<RecordPtr>("garage/p2.sav?tag=record"));
    EXPECT_TRUE(CloudFiles::LoadListLocal<int32_t>("garage/p2.sav?tag=odometers").empty());

    SaveApi::Save(Record(7, "Bo"), "garage/p2.sav?tag=record");
    SaveApi::SaveList(std::vector<int32_t>{4, 5}, "garage/p2.sav?tag=odometers");
    const RecordPtr record = CloudFiles::LoadLocal<RecordPtr>("garage/p2.sav?tag=record");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->driver, "Bo");
    EXPECT_EQ(CloudFiles::LoadListLocal<int32_t>("garage/p2.sav?tag=odometers"), (std::vector<int32_t>{4, 5}));

    // The file part stays inside the data folder.
    for (const char* identifier : {"../p2.sav?tag=record", "/tmp/p2.sav", "a&b?tag=record"}) {
        SCOPED_TRACE(identifier);
        EXPECT_THROW(CloudFiles::LoadLocal<RecordPtr>(identifier), std::invalid_argument);
        EXPECT_THROW(CloudFiles::LoadListLocal<int32_t>(identifier), std::invalid_argument);
    }
}

// Availability follows the back end alone: no CloudScope is opened here, and an empty path turns
// the back end off again.
TEST_F(CloudTest, TheDocumentStoreIsAvailableWhileACloudBackEndIsOn) {
    EXPECT_FALSE(CloudFiles::IsDocumentStoreAvailable());
    engine::CloudStore::UseFolder(CloudFolder());
    EXPECT_TRUE(CloudFiles::IsDocumentStoreAvailable());
    engine::CloudStore::UseFolder({});
    EXPECT_FALSE(CloudFiles::IsDocumentStoreAvailable());
}

}  // namespace
}  // namespace test
}  // namespace longhaul
