/*
 * Checks how Debug turns calls into log entries, which sink receives them, and how an entry
 * becomes a line of text. One sink is current at a time: LogCapture puts itself in that place
 * while it lives and hands it back when it ends, so captures must end in reverse order of their
 * start. The sink, the debug-build flag and the recorded lines are shared static state, and
 * RunResets restores them, except that a live capture keeps its sink.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/GameObject.h"
#include "platform/core/Reset.h"
#include "platform/io/Debug.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class DebugTest : public test::PlatformTest {};

TEST_F(DebugTest, EachLogCallRecordsItsTypeMessageAndContext) {
    LogCapture capture;
    Ref<GameObject> truck = GameObject::Create("Truck");
    Debug::Log("plain");
    Debug::LogWarning("low fuel", truck.get());
    Debug::LogError("no route", truck.get());
    Debug::LogException(std::runtime_error("broken axle"), truck.get());
    // Six calls give five entries, since an assertion that holds logs nothing.
    Debug::Assert(true, "never logged");
    Debug::Assert(false, "cargo missing");

    const std::vector<LogEntry>& entries = capture.entries();
    // Stops the test on a wrong count, because the loop below uses the same index into the five
    // expected rows.
    ASSERT_EQ(entries.size(), 5u);
    const struct {
        LogType type;
        const char* message;
        const char* context;
    } expected[] = {
        {LogType::Log, "plain", ""},
        {LogType::Warning, "low fuel", "Truck"},
        {LogType::Error, "no route", "Truck"},
        {LogType::Exception, "broken axle", "Truck"},
        {LogType::Assert, "cargo missing", ""},
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].type, expected[i].type);
        EXPECT_EQ(entries[i].message, expected[i].message);
        EXPECT_EQ(entries[i].context, expected[i].context);
    }
    EXPECT_EQ(capture.Count(LogType::Error), 1);
    EXPECT_TRUE(capture.Contains(LogType::Warning, "fuel"));
    EXPECT_FALSE(capture.Contains(LogType::Error, "fuel"));
}

TEST_F(DebugTest, UnnamedContextIsNamedByItsInstanceId) {
    LogCapture capture;
    Ref<GameObject> unnamed = GameObject::Create("");
    Debug::LogError("oops", unnamed.get());
    ASSERT_EQ(capture.entries().size(), 1u);
    // An object without a name would leave an empty context, which looks the same as having none,
    // so the id stands in, as in "#12" for id 12.
    EXPECT_EQ(capture.entries()[0].context, "#" + std::to_string(unnamed->GetInstanceID()));
}

TEST_F(DebugTest, NestedCapturesRestoreThePreviousSink) {
    std::vector<std::string> seen;
    // SetSink returns the sink it replaces. The test keeps that one and puts it back at the end,
    // because the lambda refers to the local vector and must not outlive it.
    LogSink fixtureSink = Debug::SetSink([&seen](const LogEntry& entry) { seen.push_back(entry.message); });
    {
        LogCapture outer;
        {
            LogCapture inner;
            Debug::Log("to inner");
            EXPECT_EQ(inner.entries().size(), 1u);
        }
        // Reaches outer because the end of inner gave the place back. The count of one also shows
        // that "to inner" was not passed on to the outer capture.
        Debug::Log("to outer");
        ASSERT_EQ(outer.entries().size(), 1u);
        EXPECT_EQ(outer.entries()[0].message, "to outer");
    }
    Debug::Log("to custom sink");
    EXPECT_EQ(seen, std::vector<std::string>{"to custom sink"});
    Debug::SetSink(std::move(fixtureSink));
}

TEST_F(DebugTest, ResetKeepsTheSinkWhileACaptureIsAlive) {
    LogCapture capture;
    // If the reset replaced the sink here, a test that resets halfway through would stop seeing
    // its own log entries.
    RunResets();
    Debug::Log("after reset");
    EXPECT_EQ(capture.entries().size(), 1u);
}

// Without the fixture: no capture is alive, so a reset puts the default sink back.
TEST(DebugResetTest, ResetWithoutCaptureRestoresTheDefaultSink) {
    int customCalls = 0;
    Debug::SetSink([&customCalls](const LogEntry&) { ++customCalls; });
    // Also drops the lambda that refers to customCalls before that local goes away.
    RunResets();
    Debug::Log("to stderr");
    EXPECT_EQ(customCalls, 0);
}

TEST_F(DebugTest, DefaultLineIsOneLineWithTagAndContext) {
    // Line breaks in the message and the context are written as visible \n and \r, so one entry
    // cannot spread over several lines of output. Without a context there are no brackets at all.
    const struct {
        LogEntry entry;
        const char* line;
    } cases[] = {
        {{LogType::Log, "hello", ""}, "[log] hello"},
        {{LogType::Warning, "slow", "Truck"}, "[warning] slow (Truck)"},
        {{LogType::Error, "bad\nvalue\r", "A\nB"}, "[error] bad\\nvalue\\r (A\\nB)"},
        {{LogType::Exception, "thrown", ""}, "[exception] thrown"},
        {{LogType::Assert, "false", ""}, "[assert] false"},
    };
    for (const auto& c : cases) EXPECT_EQ(Debug::FormatLine(c.entry), c.line);
}

// The expected value comes from the same NDEBUG switch that the build uses, and the override takes
// its opposite, so the test means something in both kinds of build.
TEST_F(DebugTest, DebugBuildFlagFollowsTheBuildUntilOverridden) {
#ifdef NDEBUG
    const bool built = false;
#else
    const bool built = true;
#endif
    EXPECT_EQ(Debug::isDebugBuild(), built);
    Debug::SetDebugBuild(!built);
    EXPECT_EQ(Debug::isDebugBuild(), !built);
    RunResets();
    EXPECT_EQ(Debug::isDebugBuild(), built);
}

TEST_F(DebugTest, DrawnLinesAreRecordedUntilClearedOrReset) {
    Debug::DrawLine({0, 0, 0}, {1, 2, 3}, Color::red, 2.0f);
    // A ray is recorded as a line whose end is start plus direction: (1, 1, 1) + (0, 5, 0) = (1,
    // 6, 1). Without a colour argument it is white.
    Debug::DrawRay({1, 1, 1}, {0, 5, 0});
    std::vector<DebugLine> lines = Debug::drawnLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].end, Vector3(1, 2, 3));
    EXPECT_EQ(lines[0].color, Color::red);
    EXPECT_FLOAT_EQ(lines[0].duration, 2.0f);
    EXPECT_EQ(lines[1].start, Vector3(1, 1, 1));
    EXPECT_EQ(lines[1].end, Vector3(1, 6, 1));
    EXPECT_EQ(lines[1].color, Color::white);

    Debug::ClearDrawnLines();
    EXPECT_TRUE(Debug::drawnLines().empty());
    // Adds a line after the clear so that the reset has one to remove.
    Debug::DrawLine({}, {1, 0, 0});
    RunResets();
    EXPECT_TRUE(Debug::drawnLines().empty());
}

}  // namespace
}  // namespace engine
