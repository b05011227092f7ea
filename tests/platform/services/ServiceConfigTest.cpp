/*
 * Checks how the services' configuration is parsed, defaulted, loaded and replaced. Parse gives
 * either a filled ServiceConfig or an error text. Current takes its values from the content pack's
 * file unless Set has supplied a configuration, and an engine reset makes it start afresh. The
 * last test therefore writes the file before it calls Current.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/Engine.h"
#include "platform/io/Application.h"
#include "platform/io/FileUtil.h"
#include "platform/services/ServiceConfig.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class ServiceConfigTest : public test::PlatformTest {};

TEST_F(ServiceConfigTest, TheFullFormIsReadIntoEverySection) {
    const auto parsed = ServiceConfig::Parse(R"({
        "analytics": {"logFile": "logs/analytics.jsonl", "dependencyStatus": "UnavailableMissing",
                      "statusAfterFix": "UnavailableUpdating"},
        "social": {"logFile": "social.jsonl"},
        "http": {"allowPlainHttp": true, "timeoutSeconds": 5, "maxResponseBytes": 1000},
        "endpoints": {"report": "https://reports.example/upload"},
        "safeAreaView": {"width": 375, "height": 812, "scale": 3,
                         "insets": {"top": 44, "bottom": 34}}
    })");
    // Stops the test here on failure, since the value may be read only after a successful parse.
    ASSERT_TRUE(parsed) << parsed.error();
    const ServiceConfig& c = *parsed;
    EXPECT_EQ(c.analytics.logFile, "logs/analytics.jsonl");
    EXPECT_EQ(c.analytics.dependencyStatus, DependencyStatus::UnavailableMissing);
    EXPECT_EQ(c.analytics.statusAfterFix, DependencyStatus::UnavailableUpdating);
    EXPECT_EQ(c.social.logFile, "social.jsonl");
    EXPECT_TRUE(c.http.allowPlainHttp);
    EXPECT_EQ(c.http.timeoutSeconds, 5);
    EXPECT_EQ(c.http.maxResponseBytes, 1000u);
    EXPECT_EQ(c.Endpoint("report"), "https://reports.example/upload");
    // An endpoint that is not configured gives an empty text rather than an error; WebRequest
    // refuses such an address later.
    EXPECT_EQ(c.Endpoint("photo"), "");
    // Both levels are optional, so the view is tested before its insets are reached.
    ASSERT_TRUE(c.safeAreaView && c.safeAreaView->insets);
    EXPECT_EQ(c.safeAreaView->insets->top, 44.0);
    // The form names just top and bottom; a side left out counts as zero, whereas a missing width
    // or height is refused.
    EXPECT_EQ(c.safeAreaView->insets->left, 0.0);
    EXPECT_EQ(c.safeAreaView->scale, 3.0);
}

TEST_F(ServiceConfigTest, NothingIsConfiguredByDefault) {
    const ServiceConfig& c = ServiceConfig::Current();
    EXPECT_TRUE(c.analytics.logFile.empty());
    EXPECT_TRUE(c.social.logFile.empty());
    EXPECT_TRUE(c.endpoints.empty());
    // Plain http has to be allowed explicitly.
    EXPECT_FALSE(c.http.allowPlainHttp);
    EXPECT_FALSE(c.safeAreaView);
    // An empty object is a valid form that leaves the defaults in place.
    const auto empty = ServiceConfig::Parse("{}");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->endpoints.empty());
}

TEST_F(ServiceConfigTest, BadFormsAreRefusedWithAReasonNamingTheKey) {
    struct Case {
        const char* json;
        // A fragment of the expected message, so the wording around it is free to change.
        const char* reason;
    };
    // The logfile case differs from the real key in one letter's case: keys match exactly, and a
    // misspelt one is an error instead of a setting silently ignored. Log paths may neither climb
    // out of the data folder nor be absolute, and a timeout of 0 is refused.
    const Case cases[] = {
        {"[1]", "services must be an object"},
        {R"({"analytics": {"logfile": "a"}})", "unknown key 'analytics.logfile'"},
        {R"({"analytics": {"logFile": "../outside.jsonl"}})", "inside the data folder"},
        {R"({"social": {"logFile": "/tmp/social.jsonl"}})", "inside the data folder"},
        {R"({"analytics": {"dependencyStatus": "Broken"}})", "names no dependency status"},
        {R"({"http": {"allowPlainHttp": "yes"}})", "true or false"},
        {R"({"http": {"timeoutSeconds": 0}})", "http.timeoutSeconds is out of range"},
        {R"({"endpoints": {"report": 3}})", "endpoints.report must be a text"},
        {R"({"safeAreaView": {"width": 10}})", "safeAreaView.height is missing"},
        {R"({"safeAreaView": {"width": 10, "height": 10, "insets": {"top": -1}}})", "top is out of range"},
        {R"({"endpoints": )", "malformed JSON"},
    };
    for (const Case& c : cases) {
        const auto parsed = ServiceConfig::Parse(c.json);
        // error() may be read only when the parse failed, hence the assertion before it.
        ASSERT_FALSE(parsed) << c.json;
        EXPECT_NE(parsed.error().find(c.reason), std::string::npos) << c.json << " -> " << parsed.error();
    }
}

TEST_F(ServiceConfigTest, TheContentPackFileIsReadOnceAndAMalformedOneConfiguresNothing) {
    const auto pack = dataDir() / "pack";
    std::filesystem::create_directories(pack);
    Application::SetStreamingAssetsPath(pack.string());
    ASSERT_TRUE(FileUtil::WriteAllText(pack / ServiceConfig::kFileName, R"({"endpoints": {"photo": "https://p.example/"}})"));
    EXPECT_EQ(ServiceConfig::Current().Endpoint("photo"), "https://p.example/");

    // Even an empty configuration replaces the file's values as a whole; nothing is merged, so the
    // photo endpoint disappears.
    ServiceConfig::Set({});
    EXPECT_EQ(ServiceConfig::Current().Endpoint("photo"), "") << "a configuration set in code wins";

    // Without the reset the configuration set above would stay in force and the new file would go
    // unread.
    Engine::Reset(dataDir());
    Application::SetStreamingAssetsPath(pack.string());
    ASSERT_TRUE(FileUtil::WriteAllText(pack / ServiceConfig::kFileName, R"({"endpoints": {"photo": 1}})"));
    // A bad file does not stop the program: the configuration stays empty and the reason is logged
    // once.
    EXPECT_TRUE(ServiceConfig::Current().endpoints.empty());
    EXPECT_EQ(CountLog(LogType::Error, "endpoints.photo must be a text"), 1);
}

}  // namespace
}  // namespace engine
