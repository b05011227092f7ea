/*
 * Runs real WebRequest transfers against a LoopbackHttpServer and checks both ends: what the
 * server received, and the text, code and error the request finished with. The fixture allows
 * plain http, which the loopback addresses need. Transfers proceed beside the test's thread, so
 * tests wait for isDone before they read a result; refused and aborted requests are done without
 * waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/services/LoopbackHttpServer.h"
#include "platform/services/ServiceConfig.h"
#include "platform/services/WebRequest.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

using test::HttpReply;
using test::HttpRequestRecord;
using test::LoopbackHttpServer;

class WebRequestTest : public test::PlatformTest {
protected:
    void SetUp() override {
        // The base goes first, so nothing it sets up can overwrite this configuration.
        PlatformTest::SetUp();
        ServiceConfig config;
        config.http.allowPlainHttp = true;
        // Far below WaitFor's 180 seconds, so a stuck transfer should end with its own error
        // before the wait gives up.
        config.http.timeoutSeconds = 10;
        ServiceConfig::Set(config);
    }

    static void Await(const std::shared_ptr<WebRequest>& request) {
        // A failed ASSERT leaves just this helper; the calling test carries on with its own
        // checks.
        ASSERT_TRUE(test::WaitFor([&] { return request->isDone(); })) << "the request never finished";
    }
};

TEST_F(WebRequestTest, AFormPostDeliversTextAndBinaryFieldsIntactAndReturnsTheReply) {
    // The length 8 is given because the text would otherwise end at its zero byte, after two
    // characters.
    LoopbackHttpServer server([](const HttpRequestRecord&) { return HttpReply{200, std::string("ok\0bytes", 8)}; });
    // Zero bytes, a CRLF and two dashes look like the end of a text or the start of a delimiter,
    // so careless handling on either side would cut the data short.
    const std::vector<std::uint8_t> binary{0, 13, 10, '-', '-', 255, 0};
    WebForm form;
    form.AddField("mode", "upload");
    form.AddField("note", "line one\r\nline two");
    form.AddBinaryData("data", binary, "save.bin", "application/x-save");
    // Without a file name and type the defaults checked at the end apply: file.dat and
    // application/octet-stream.
    form.AddBinaryData("plain", {'x'});

    auto request = WebRequest::Post(server.Url("/store"), form);
    Await(request);

    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->text(), std::string("ok\0bytes", 8));
    EXPECT_EQ(request->bytes().size(), 8u);
    EXPECT_EQ(request->progress(), 1.0f);

    const auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].path, "/store");
    // Parts arrive in the order they were added, so index 2 is data and index 3 is plain.
    ASSERT_EQ(received[0].parts.size(), 4u);
    EXPECT_EQ(received[0].Field("mode"), "upload");
    EXPECT_EQ(received[0].Field("note"), "line one\r\nline two");
    EXPECT_EQ(received[0].parts[0].fileName, "");
    const auto& data = received[0].parts[2];
    EXPECT_EQ(data.name, "data");
    EXPECT_EQ(data.fileName, "save.bin");
    EXPECT_EQ(data.contentType, "application/x-save");
    EXPECT_EQ(data.data, std::string(binary.begin(), binary.end()));
    EXPECT_EQ(received[0].parts[3].fileName, "file.dat");
    EXPECT_EQ(received[0].parts[3].contentType, "application/octet-stream");
}

TEST_F(WebRequestTest, ADownloadGetsTheBytesAndServerErrorsBecomeErrorTexts) {
    LoopbackHttpServer server([](const HttpRequestRecord& r) {
        return r.path == "/missing" ? HttpReply{404, "gone"} : HttpReply{200, "payload"};
    });
    // Both requests may be under way together; the reply depends on the path alone, so their order
    // of arrival does not matter.
    auto found = WebRequest::Get(server.Url("/file"));
    auto missing = WebRequest::Get(server.Url("/missing"));
    Await(found);
    Await(missing);

    EXPECT_EQ(found->error(), "");
    EXPECT_EQ(found->text(), "payload");
    // The transfer itself succeeded, so the code is kept, while the status still counts as an
    // error.
    EXPECT_EQ(missing->responseCode(), 404);
    EXPECT_EQ(missing->error(), "HTTP error 404");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].method, "GET");
}

TEST_F(WebRequestTest, RefusedAddressesFinishAtOnceWithTheReason) {
    struct Case {
        const char* url;
        bool allowPlainHttp;
        const char* reason;
    };
    const Case cases[] = {
        {"", true, "no endpoint is configured"},
        {"http://127.0.0.1:9/x", false, "plain http is refused"},
        {"ftp://127.0.0.1/x", true, "only https"},
        {"file:///etc/passwd", true, "only https"},
        {"https://127.0.0.1/a b", true, "spaces or control characters"},
        {"https://127.0.0.1/a\nb", true, "spaces or control characters"},
    };
    for (const Case& c : cases) {
        ServiceConfig config;
        config.http.allowPlainHttp = c.allowPlainHttp;
        // A fresh configuration for each case replaces the fixture's, so the second case really
        // runs with plain http switched off.
        ServiceConfig::Set(config);
        auto request = WebRequest::Post(c.url, WebForm());
        // There is no wait here: the address is refused before any transfer starts, so none of
        // these cases needs a server.
        EXPECT_TRUE(request->isDone()) << c.url;
        EXPECT_NE(request->error().find(c.reason), std::string::npos) << c.url << ": " << request->error();
        EXPECT_TRUE(request->bytes().empty());
    }
    // An empty answer means the address is accepted; the scheme matches in capitals too.
    EXPECT_EQ(WebRequest::CheckAddress("HTTPS://example.invalid/upload"), "");
}

TEST_F(WebRequestTest, OversizedRepliesAndUnreachableServersEndWithAnError) {
    // Starts from a copy of the current configuration to keep plain http allowed while the size
    // limit changes.
    ServiceConfig config = ServiceConfig::Current();
    config.http.maxResponseBytes = 16;
    ServiceConfig::Set(config);
    LoopbackHttpServer server([](const HttpRequestRecord&) { return HttpReply{200, std::string(1000, 'x')}; });
    auto oversized = WebRequest::Get(server.Url());
    Await(oversized);
    EXPECT_NE(oversized->error().find("larger than 16 bytes"), std::string::npos) << oversized->error();

    std::string closedUrl;
    {
        // A server that has started and stopped leaves a port with no listener, so the connection
        // fails. No request reaches it, so it needs no handler.
        LoopbackHttpServer closed(nullptr);
        closedUrl = closed.Url();
    }
    auto unreachable = WebRequest::Get(closedUrl);
    Await(unreachable);
    EXPECT_FALSE(unreachable->error().empty());
    // Zero means that no HTTP reply arrived at all.
    EXPECT_EQ(unreachable->responseCode(), 0);
}

// Waits for a request inside a coroutine, as the game's uploads do.
class Fetcher : public MonoBehaviour {
public:
    std::string url;
    std::string result;
    bool finished = false;

    IEnumerator Fetch() {
        auto request = WebRequest::Get(url);
        // Suspends until the request is done. The local pointer lives on in the coroutine, so the
        // text can be read straight after.
        co_yield request;
        result = request->text();
        finished = true;
    }
};

TEST_F(WebRequestTest, ACoroutineResumesOnceItsRequestHasFinished) {
    LoopbackHttpServer server([](const HttpRequestRecord&) { return HttpReply{200, "done"}; });
    auto fetcher = GameObject::Create("fetcher")->AddComponent<Fetcher>();
    fetcher->url = server.Url();
    fetcher->StartCoroutine(fetcher->Fetch());
    // The condition runs the frames itself, because the coroutine advances only with them; merely
    // sleeping would wait until the limit.
    ASSERT_TRUE(test::WaitFor([&] {
        Frames(1);
        return fetcher->finished;
    }));
    EXPECT_EQ(fetcher->result, "done");
}

TEST_F(WebRequestTest, AbortAllStopsARunningTransfer) {
    // The server holds its answer until the transfer has been stopped.
    std::atomic<bool> release = false;
    // The flag is declared before the server, so it outlives the server's thread, which the
    // destructor joins.
    LoopbackHttpServer server([&release](const HttpRequestRecord&) {
        test::WaitFor([&] { return release.load(); });
        return HttpReply{200, "late"};
    });
    auto request = WebRequest::Get(server.Url());
    WebRequest::AbortAll();
    // Set after the abort, so the reply cannot win the race, and before the server is destroyed,
    // as its destructor would otherwise wait for the blocked handler.
    release = true;
    // AbortAll leaves the request finished when it returns, so no waiting is needed.
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), "the request was aborted");
    EXPECT_TRUE(request->text().empty());
}

// Uses no fixture, since escaping is a plain function of its text.
TEST(WebRequestEscapeTest, QueryComponentsKeepOnlyTheUnreservedBytes) {
    struct Case {
        std::string_view text, escaped;
    };
    // Escaping works byte by byte: the two UTF-8 bytes C3 BC become %C3%BC. A space becomes %20
    // rather than a plus sign, and a real plus becomes %2B.
    for (const Case& c : {Case{"a&b=c \xC3\xBC", "a%26b%3Dc%20%C3%BC"}, Case{"AZaz09-._~", "AZaz09-._~"},
                          Case{"+/?#%", "%2B%2F%3F%23%25"}, Case{"", ""}}) {
        EXPECT_EQ(WebRequest::EscapeQueryComponent(c.text), c.escaped) << c.text;
    }
}

}  // namespace
}  // namespace engine
