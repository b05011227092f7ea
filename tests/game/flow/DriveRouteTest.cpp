// The route and move steps of drive scripts: what the reader refuses, and a route that never
// comes.
#include <gtest/gtest.h>

#include <algorithm>

#include "DriveHarnessFixture.h"

namespace longhaul::test {
namespace {

TEST(DriveRouteReader, RefusesBadRouteValuesNamingTheField) {
    struct Case {
        const char* step;
        const char* field;
    } cases[] = {
        {R"({ "at": 0, "route": true, "metres": 0 })", "metres"},
        {R"({ "at": 0, "route": true, "metres": -5 })", "metres"},
        {R"({ "at": 0, "route": true, "speedOffset": 1e999 })", "(file)"},  // beyond a double
        {R"({ "at": 0, "route": true, "speedOffset": "fast" })", "speedOffset"},
        {R"({ "at": 0, "route": true, "colour": 1 })", "colour"},
        {R"({ "at": 0, "route": false })", "route"},
        {R"({ "at": 0, "move": [1, 2] })", "move"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::string text = std::string(R"({ "end": 10, "steps": [ )") + c.step + " ] }";
        EXPECT_FALSE(DriveScriptReader::Parse(text, "route.json", error)) << c.step;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
    }
    std::string error;
    const auto script = DriveScriptReader::Parse(
        R"({ "end": 10, "steps": [ { "at": 0, "route": true, "speedOffset": 5, "stopAtSignals": false,
             "detour": true, "metres": 300 }, { "at": 0, "move": [150, 0, 0] } ] })",
        "route.json", error);
    ASSERT_TRUE(script) << error;
    EXPECT_TRUE(script->steps[0].hold);
    EXPECT_FALSE(script->steps[1].hold);
}

using DriveRouteTest = DriveHarnessTest;

TEST_F(DriveRouteTest, ARouteThatNeverComesEndsTheRunNamingTheStep) {
    const Run run = Play(Script(R"({ "end": 5, "steps": [ { "at": 0, "route": true } ] })"));
    EXPECT_TRUE(run.failed);
    EXPECT_FALSE(run.complete);
    EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(), [](const std::string& line) {
        return line.find("step 0 (route): no route within 30 s") != std::string::npos;
    })) << (run.lines.empty() ? std::string() : run.lines.back());
}

}  // namespace
}  // namespace longhaul::test
