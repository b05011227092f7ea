/*
 * Runs web save requests against a loopback HTTP server and checks the form fields they send and
 * what becomes of the replies. In each test a server callback records the request or picks the
 * reply, Run steps the request's coroutine until it ends, and the test then reads the result from
 * the transfer object. Results are valid only after the request has finished, which the last test
 * checks by asking too early.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/save/Md5Digest.h"
#include "game/save/SaveApi.h"
#include "game/save/SaveWebTransfer.h"
#include "platform/services/LoopbackHttpServer.h"
#include "platform/services/ServiceConfig.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

using engine::test::HttpReply;
using engine::test::HttpRequestRecord;
using engine::test::LoopbackHttpServer;

class Host : public MonoBehaviour {};

// The int entry of tag "a" holding 5.
const std::vector<uint8_t> kIntEntry = {0x7E, 0x01, 0x61, 0x0A, 0x00, 0x00, 0x00, 0xFF, 0x56,
                                        0x08, 0xA8, 0xE2, 0x05, 0x00, 0x00, 0x00, 0x7B};

class SaveWebTransferTest : public engine::test::PlatformTest {
protected:
    // The base set-up runs first because the host object needs the platform, and the configuration
    // is in place before a test creates its transfer.
    void SetUp() override {
        PlatformTest::SetUp();
        ServiceConfig config;
        config.http.allowPlainHttp = true;  // the loopback server speaks plain HTTP
        config.http.timeoutSeconds = 10;
        ServiceConfig::Set(config);
        host = GameObject::Create("host")->AddComponent<Host>();
    }

    // Runs the request's coroutine to its end, frame by frame, while the transfer works (the
    // deadline only ends a hang).
    void Run(SaveWebTransfer& transfer, IEnumerator request) {
        // The host component exists only to own coroutines. Frames(1) advances this one, and the
        // short sleep gives the transfer real time to progress between frames.
        Coroutine c = host->StartCoroutine(std::move(request));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (c.IsRunning() && std::chrono::steady_clock::now() < deadline) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // This ends Run but not the test that called it, so later checks in that test still
        // execute after a hang.
        ASSERT_FALSE(c.IsRunning()) << "the request never finished";
        EXPECT_TRUE(transfer.isDone);
    }

    Ref<Host> host;
};

// Builds the string from a range, so the zero bytes inside an entry are kept and do not end it.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(SaveWebTransferTest, ATypedUploadPostsOneEntryWithTheBaseFields) {
    // Declared before the server, whose callback writes to it by reference, so it outlives the
    // server.
    HttpRequestRecord seen;
    LoopbackHttpServer server([&](const HttpRequestRecord& r) {
        seen = r;
        return HttpReply{200, "ok"};
    });
    // The tag is given in the identifier, yet it arrives as a form field and not as part of the
    // request path.
    SaveWebTransfer transfer(server.Url("/saves") + "?tag=a");
    transfer.settings.webUsername = "driver";
    transfer.settings.webPassword = "secret";
    transfer.settings.webFilename = "career.sav";
    Run(transfer, transfer.Upload<int32_t>(5));

    EXPECT_FALSE(transfer.isError);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/saves") << "the address is the identifier without its parameters";
    EXPECT_EQ(seen.Field("mode"), "upload");
    EXPECT_EQ(seen.Field("tag"), "a");
    EXPECT_EQ(seen.Field("webfilename"), "career.sav");
    EXPECT_EQ(seen.Field("username"), "driver");
    // The password leaves as the hex MD5 digest of its text. The next test covers a password that
    // is already hashed.
    EXPECT_EQ(seen.Field("pw"), Md5Digest::ComputeHex("secret"));
    // The uploaded data is a complete save entry including its tag, not just the four bytes of the
    // value.
    EXPECT_EQ(seen.Field("data"), Text(kIntEntry));
}

TEST_F(SaveWebTransferTest, DownloadTargetsTheTagOrTheWholeFileAndReadsTypedValues) {
    std::vector<HttpRequestRecord> seen;
    LoopbackHttpServer server([&](const HttpRequestRecord& r) {
        seen.push_back(r);
        return HttpReply{200, Text(kIntEntry)};
    });
    SaveWebTransfer tagged(server.Url() + "?tag=a");
    // With this set the password is sent as it stands; hashing it a second time would give a
    // different value.
    tagged.passwordIsHashed = true;
    tagged.settings.webPassword = "already-hashed";
    Run(tagged, tagged.Download());
    EXPECT_EQ(tagged.Load<int32_t>("a"), 5);
    EXPECT_EQ(tagged.GetBytes(), kIntEntry);

    SaveWebTransfer whole(server.Url());
    Run(whole, whole.Delete());
    // Stops the test before the indexing below if a request did not arrive.
    ASSERT_EQ(seen.size(), 2u);
    // The target follows from the identifier: with a tag it is "tag", without one it is "file" and
    // the tag field reads as empty.
    EXPECT_EQ(seen[0].Field("target"), "tag");
    EXPECT_EQ(seen[0].Field("pw"), "already-hashed");
    EXPECT_EQ(seen[1].Field("mode"), "delete");
    EXPECT_EQ(seen[1].Field("target"), "file");
    EXPECT_EQ(seen[1].Field("tag"), "");
}

TEST_F(SaveWebTransferTest, DownloadedArraysReadIntoAnArrayAndAsTwoAndThreeDimensions) {
    SaveWriter writer(SaveSettings(SaveLocation::Memory));
    writer.Write(engine::Array<int32_t>{1, 2}, "flat");
    engine::Array2<int32_t> grid(2, 1);
    // Only the last element is set, and the two lengths differ, so swapped dimensions would show
    // up when the grid is read back.
    grid(1, 0) = 7;
    writer.Write(grid, "grid");
    engine::Array3<int32_t> cube(engine::Array3<int32_t>::Lengths{1, 2, 1});
    cube(0, 1, 0) = 9;
    writer.Write(cube, "cube");
    // One memory file holds all three tags; the server returns it whole and each load picks its
    // own entry.
    const std::vector<uint8_t> file = writer.storage().ReadAllBytes();
    LoopbackHttpServer server([&](const HttpRequestRecord&) { return HttpReply{200, Text(file)}; });

    SaveWebTransfer transfer(server.Url());
    Run(transfer, transfer.Download());
    // The target is longer than the stored array. The two stored values overwrite the first two
    // elements and the 5 stays, giving {1, 2, 5}.
    engine::Array<int32_t> target{0, 0, 5};
    transfer.LoadArrayInto("flat", target);
    EXPECT_EQ(target, (engine::Array<int32_t>{1, 2, 5}));
    const engine::Array2<int32_t> readGrid = transfer.LoadArray2D<int32_t>("grid");
    EXPECT_EQ(readGrid.GetLength(0), 2u);
    EXPECT_EQ(readGrid(1, 0), 7);
    const engine::Array3<int32_t> readCube = transfer.LoadArray3D<int32_t>("cube");
    EXPECT_EQ(readCube.GetLength(1), 2u);
    EXPECT_EQ(readCube(0, 1, 0), 9);
}

TEST_F(SaveWebTransferTest, DownloadedBytesReplaceOrExtendALocalFileAndLocalFilesUpload) {
    std::string uploaded;
    LoopbackHttpServer server([&](const HttpRequestRecord& r) {
        // The download passes through this callback too, so only the upload request may set the
        // captured data.
        if (r.Field("mode") == "upload") uploaded = r.Field("data");
        return HttpReply{200, Text(kIntEntry)};
    });
    // The file already has other contents, so the check after SaveToFile proves replacement.
    // AppendToFile then adds the 17-byte entry again, making 34 bytes.
    SaveApi::SaveRaw(std::string_view("old contents"), "local/career.sav");
    SaveWebTransfer download(server.Url() + "?tag=a");
    Run(download, download.Download());
    download.SaveToFile("local/career.sav");
    EXPECT_EQ(SaveApi::LoadRaw("local/career.sav"), kIntEntry);
    download.AppendToFile("local/career.sav");
    EXPECT_EQ(SaveApi::LoadRaw("local/career.sav").size(), 2 * kIntEntry.size());

    SaveWebTransfer upload(server.Url());
    Run(upload, upload.UploadFile("local/career.sav"));
    EXPECT_EQ(uploaded, Text(kIntEntry) + Text(kIntEntry));
}

TEST_F(SaveWebTransferTest, RepliesAreErrorsOnlyForTheFiveCodesOrATransportFailure) {
    struct Case {
        int status;
        const char* reply;
        bool isError;
        const char* code;
    };
    // A code counts only when it is the entire reply: "N" and "NFX" are ordinary data, and so is
    // the unlisted "XY". A failed status wins over the body, so 500 with "NF" gives "TR".
    const Case cases[] = {
        {200, "NF", true, "NF"},  {200, "AU", true, "AU"},   {200, "SE", true, "SE"}, {200, "XY", false, ""},
        {200, "N", false, ""},    {200, "NFX", false, ""},   {500, "NF", true, "TR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        LoopbackHttpServer server([&](const HttpRequestRecord&) { return HttpReply{c.status, c.reply}; });
        SaveWebTransfer transfer(server.Url());
        Run(transfer, transfer.RequestList());
        EXPECT_EQ(transfer.isError, c.isError);
        EXPECT_EQ(transfer.errorCode, c.code);
        EXPECT_EQ(transfer.errorMessage.empty(), !c.isError);
    }
}

TEST_F(SaveWebTransferTest, ListLinesDropEmptyLinesAndResultsBeforeTheEndAreReported) {
    // Splitting this reply at the line breaks leaves an empty line in the middle, which must not
    // appear in the list.
    LoopbackHttpServer server([](const HttpRequestRecord&) { return HttpReply{200, "a\n\nb\n"}; });
    SaveWebTransfer transfer(server.Url());
    Run(transfer, transfer.RequestList());
    EXPECT_EQ(transfer.GetListLines(), (std::vector<std::string>{"a", "b"}));

    Coroutine again = host->StartCoroutine(transfer.RequestList());
    // The flag still holds the first request's result, so it cannot be used to wait for a reused
    // transfer; the coroutine has to be watched instead.
    EXPECT_TRUE(transfer.isDone) << "isDone stays true for a second request";
    // Called before any frame has run, while the second request is still under way. The returned
    // bytes do not matter here, only the logged error.
    transfer.GetBytes();
    EXPECT_GE(CountLog(LogType::Error, "not finished"), 1);
    // Lets the request finish before the transfer and the server it uses go out of scope. Run
    // cannot do this, as it starts a coroutine of its own.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (again.IsRunning() && std::chrono::steady_clock::now() < deadline) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(again.IsRunning());
}

}  // namespace
}  // namespace longhaul
