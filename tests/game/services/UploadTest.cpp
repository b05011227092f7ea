/*
 * Sends reports and photos over HTTP to a loopback server and reads the form parts that arrived
 * there. The addresses come from the service configuration, so a test starts its server,
 * configures the address and then creates the uploader. The uploads move on with the frames, so
 * tests step frames until the coroutine ends or an expected log line appears. For a photo the
 * server's reply is a name, which is checked, joined to a link address and shared through the
 * scripted social service. Results are judged by recorded requests, shared links and log counts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/services/FacebookService.h"
#include "game/services/PhotoUploader.h"
#include "game/services/UploadReporter.h"
#include "platform/io/FileUtil.h"
#include "platform/services/LoopbackHttpServer.h"
#include "platform/services/ScriptedSocialBackend.h"
#include "platform/services/ServiceConfig.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

using engine::test::HttpReply;
using engine::test::HttpRequestRecord;
using engine::test::LoopbackHttpServer;

// Runs the photo upload, as the photo screen does.
class PhotoHost : public MonoBehaviour {};

class UploadTest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // An empty base leaves the report and photo endpoints out, which is the unconfigured state
        // that a test starts from.
        Configure({});
    }

    // The loopback server's addresses as the endpoints (plain http allowed for it).
    void Configure(const std::string& base) {
        ServiceConfig config;
        config.http.allowPlainHttp = true;
        config.http.timeoutSeconds = 10;
        if (!base.empty()) {
            // The base has to end with a slash, as the path is simply appended.
            config.endpoints[std::string(UploadReporter::kEndpointName)] = base + "report";
            config.endpoints[std::string(PhotoUploader::kEndpointName)] = base + "photo";
        }
        // Nothing is requested from this address: the photo's name is appended to it and the link
        // goes to the scripted service.
        config.endpoints[std::string(PhotoUploader::kLinkEndpointName)] = "https://photos.example/p/";
        ServiceConfig::Set(config);
    }

    // Runs frames until the coroutine has ended.
    void RunToEnd(const Coroutine& routine) {
        // The coroutine advances only while frames run, so the condition has to run them itself.
        ASSERT_TRUE(engine::test::WaitFor([&] {
            Frames(1);
            return !routine.IsRunning();
        })) << "the upload never finished";
    }

    void WriteData(const std::string& relative, const std::string& text) {
        const auto path = dataDir() / relative;
        // Creates the folder for names such as slots/c.sav.
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(FileUtil::WriteAllText(path, text));
    }

    // A logged-in social service to share through.
    void AddSocialService() {
        social = SocialService::Install(std::make_shared<ScriptedSocialBackend>());
        // Set directly on the backend, so no start-up is needed. With a user logged in, a share
        // goes out at once instead of waiting for a login.
        social->SetInitialized(true);
        social->SetLoggedIn(true);
        // The uploader takes no arguments and so has to find this component by itself.
        GameObject::Create(std::string(FacebookService::kObjectName))->AddComponent<FacebookService>();
    }

    std::vector<std::string> SharedLinks() const {
        std::vector<std::string> links;
        // Needs AddSocialService first, since the pointer is null until then.
        for (const auto& call : social->CallsTo(SocialBackend::kShareLink)) links.push_back(call.details["url"]);
        return links;
    }

    Coroutine UploadPhoto() {
        // The component adds nothing of its own; a coroutine just needs one to run on.
        auto host = GameObject::Create("PhotoScreen")->AddComponent<PhotoHost>();
        return host->StartCoroutine(PhotoUploader::Upload());
    }

    Coroutine SendReport(std::string text, bool attach) {
        auto reporter = GameObject::Create("Reporter")->AddComponent<UploadReporter>();
        reporter->Send(std::move(text), attach);
        return Coroutine();
    }

    std::shared_ptr<ScriptedSocialBackend> social;
};

// --- report upload --------------------------------------------------------------------------

TEST_F(UploadTest, AReportPostsItsTextAndOnlyWhenAskedTheTopLevelDataFiles) {
    LoopbackHttpServer server([](const HttpRequestRecord&) { return HttpReply{200, "thanks"}; });
    Configure(server.Url("/"));
    WriteData("b.sav", "second");
    // The length is given because the text holds a zero byte, which would otherwise end it after
    // two characters. It shows that files are sent as bytes.
    WriteData("a.sav", std::string("fi\0rst", 6));
    WriteData("prefs.txt", "third");
    // Lies one folder down, so it must not be attached.
    WriteData("slots/c.sav", "in a folder");
    auto reporter = GameObject::Create("Reporter")->AddComponent<UploadReporter>();
    // The address is already filled in when the component has been added, so Configure has to come
    // before that.
    EXPECT_EQ(reporter->uploadUrl, server.Url("/report"));

    for (const bool attach : {false, true}) {
        const size_t before = server.requests().size();
        reporter->Send("it broke", attach);
        ASSERT_TRUE(engine::test::WaitFor([&] {
            Frames(1);
            // The log count runs on across both rounds: 1 after the plain report, 2 after the one
            // with files.
            return CountLog(LogType::Log, "Report answer: thanks") == (attach ? 2 : 1);
        }));
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 1);
        const HttpRequestRecord& r = requests.back();
        EXPECT_EQ(r.path, "/report");
        EXPECT_EQ(r.Field(UploadReporter::kTextField), "it broke");
        const auto files = r.PartsNamed(UploadReporter::kFileField);
        if (!attach) {
            EXPECT_EQ(r.parts.size(), 1u);
            continue;
        }
        // One part for the text and one for each of the three files.
        EXPECT_EQ(r.parts.size(), 4u);
        ASSERT_EQ(files.size(), 3u);
        // The files were written as b, a, prefs and arrive sorted by name, which keeps the order
        // of the parts predictable.
        EXPECT_EQ(files[0].fileName, "a.sav");
        EXPECT_EQ(files[0].data, std::string("fi\0rst", 6));
        EXPECT_EQ(files[1].fileName, "b.sav");
        EXPECT_EQ(files[2].fileName, "prefs.txt");
        EXPECT_EQ(files[2].data, "third");
    }
    EXPECT_EQ(CountLog(LogType::Log, "Report: attached file 2"), 1);
}

TEST_F(UploadTest, AFailedReportLogsTheErrorAndAnUnconfiguredOneSendsNothing) {
    LoopbackHttpServer server([](const HttpRequestRecord&) { return HttpReply{500, "broken"}; });
    // Added before Configure names a server, so it has no address to post to.
    auto unconfigured = GameObject::Create("Reporter")->AddComponent<UploadReporter>();
    unconfigured->Send("hello", true);
    Frames(2);
    EXPECT_EQ(CountLog(LogType::Warning, "Report not sent: no endpoint is configured"), 1);

    Configure(server.Url("/"));
    auto reporter = GameObject::Create("Reporter")->AddComponent<UploadReporter>();
    reporter->Send("hello");
    ASSERT_TRUE(engine::test::WaitFor([&] {
        Frames(1);
        return CountLog(LogType::Warning, "Report upload failed") == 1;
    }));
    EXPECT_EQ(CountLog(LogType::Warning, "Report upload failed: HTTP error 500"), 1);
    // The body of an error reply must not be logged as if it were an answer.
    EXPECT_EQ(CountLog(LogType::Log, "Report answer"), 0);
    // Counts both reporters, so the one without an address sent nothing.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(UploadTest, TheDictionaryTextIsACompactJsonObject) {
    EXPECT_EQ(UploadReporter::DictionaryToString({}), "{}");
    // The quotes and the line break inside the value come out escaped, which keeps the text valid
    // JSON on one line.
    EXPECT_EQ(UploadReporter::DictionaryToString({{"a", "1"}, {"b", "say \"hi\"\n"}}),
              R"({"a":"1","b":"say \"hi\"\n"})");
}

// --- photo upload ---------------------------------------------------------------------------

TEST_F(UploadTest, AnUploadedPhotoIsSharedAsALinkToTheNameTheServerGave) {
    // The reply ends in a line break, which has to be trimmed before the name becomes part of a
    // link.
    LoopbackHttpServer server([](const HttpRequestRecord&) { return HttpReply{200, "truck_2024-05.png\r\n"}; });
    Configure(server.Url("/"));
    AddSocialService();
    WriteData(std::string(PhotoUploader::kPhotoFileName), "PNG bytes");

    RunToEnd(UploadPhoto());
    ASSERT_EQ(server.requests().size(), 1u);
    const HttpRequestRecord r = server.requests()[0];
    EXPECT_EQ(r.path, "/photo");
    ASSERT_EQ(r.parts.size(), 1u);
    EXPECT_EQ(r.parts[0].name, PhotoUploader::kFileField);
    EXPECT_EQ(r.parts[0].fileName, PhotoUploader::kUploadFileName);
    EXPECT_EQ(r.parts[0].contentType, PhotoUploader::kContentType);
    EXPECT_EQ(r.parts[0].data, "PNG bytes");
    EXPECT_EQ(SharedLinks(), std::vector<std::string>{"https://photos.example/p/truck_2024-05.png"});
}

TEST_F(UploadTest, AServerAnswerThatIsNoPlainNameIsNeverShared) {
    // Declared before the server, whose handler refers to it, so it is destroyed after the server.
    // It changes only between uploads that have ended.
    std::string answer;
    LoopbackHttpServer server([&answer](const HttpRequestRecord&) { return HttpReply{200, answer}; });
    Configure(server.Url("/"));
    AddSocialService();
    WriteData(std::string(PhotoUploader::kPhotoFileName), "PNG bytes");
    // Appended to the link address, these would add folders, a query or a user part, or climb out
    // of the folder p.
    for (const char* reply : {"evil.example/x.png", "x.png?next=https://evil.example", "user@evil.example", "../admin"}) {
        answer = reply;
        RunToEnd(UploadPhoto());
    }
    // The refusal comes after the post: four requests are made and none of them leads to a share.
    EXPECT_EQ(server.requests().size(), 4u);
    EXPECT_TRUE(SharedLinks().empty());
    EXPECT_EQ(CountLog(LogType::Error, "Photo upload answer refused"), 4);
}

TEST_F(UploadTest, OnlyPlainTokensAreAcceptedAsPhotoNames) {
    struct Case {
        std::string reply;
        const char* name;  // null: refused
    };
    // Accepted are letters, digits, hyphen, underscore and single dots, once white space at the
    // ends is trimmed. Two dots in a row, inner spaces, percent signs, bytes outside ASCII and an
    // embedded zero byte are refused, as is an empty reply.
    const Case cases[] = {
        {"abc.png", "abc.png"},
        {"  A-b_c.9\n", "A-b_c.9"},
        {std::string(129, 'x'), nullptr},
        {"", nullptr},
        {"a/b", nullptr},
        {"a?b", nullptr},
        {"a@b", nullptr},
        {"a..b", nullptr},
        {"..", nullptr},
        {"a b", nullptr},
        {"a%2F", nullptr},
        {"caf\xc3\xa9", nullptr},
        {std::string("a\0b", 3), nullptr},
    };
    for (const Case& c : cases) {
        const auto name = PhotoUploader::PhotoNameFromReply(c.reply);
        if (c.name) {
            EXPECT_EQ(name, std::optional<std::string>(c.name)) << c.reply;
        } else {
            EXPECT_FALSE(name) << c.reply;
        }
    }
    // The limit is inclusive: 128 characters pass, and the 129 in the table do not.
    EXPECT_TRUE(PhotoUploader::PhotoNameFromReply(std::string(128, 'x')));
    // The space and the slash become %20 and %2F, while the dot and the tilde stay, as they are
    // unreserved in URLs.
    EXPECT_EQ(PhotoUploader::PercentEncode("a b/c~.d"), "a%20b%2Fc~.d");
}

// The obstacles come in the order in which an upload meets its input: no file, an empty file, then
// a server that answers with an error. The last part repeats the upload with plain http forbidden.
TEST_F(UploadTest, APhotoUploadStopsWithAnErrorBeforePostingNothingOrToAnUnsafeAddress) {
    LoopbackHttpServer server([](const HttpRequestRecord&) { return HttpReply{503, "busy"}; });
    Configure(server.Url("/"));
    AddSocialService();

    RunToEnd(UploadPhoto());
    EXPECT_EQ(CountLog(LogType::Error, "there is no photo"), 1);
    WriteData(std::string(PhotoUploader::kPhotoFileName), "");
    RunToEnd(UploadPhoto());
    EXPECT_EQ(CountLog(LogType::Error, "the photo file is empty"), 1);
    // Both stops happen before a connection is made.
    EXPECT_TRUE(server.requests().empty());

    WriteData(std::string(PhotoUploader::kPhotoFileName), "PNG bytes");
    RunToEnd(UploadPhoto());
    EXPECT_EQ(CountLog(LogType::Warning, "Photo upload failed: HTTP error 503"), 1);
    EXPECT_EQ(server.requests().size(), 1u);

    // Works on a copy of the current settings, so the endpoints stay and the flag alone explains
    // the refusal.
    ServiceConfig config = ServiceConfig::Current();
    config.http.allowPlainHttp = false;
    ServiceConfig::Set(config);
    RunToEnd(UploadPhoto());
    EXPECT_EQ(CountLog(LogType::Warning, "Photo not uploaded: plain http is refused"), 1);
    // Still the one request that got the 503, so the refused upload did not reach the server.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(SharedLinks().empty());
}

}  // namespace
}  // namespace longhaul
