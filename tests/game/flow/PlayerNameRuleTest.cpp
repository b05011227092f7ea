// The rule every typed player name goes through: valid UTF-8, 1 to 64 characters, no control
// characters or line breaks.
#include <gtest/gtest.h>

#include <string>

#include "game/flow/PlayerNameRule.h"

namespace longhaul::test {
namespace {

TEST(PlayerNameRuleTest, RefusesNamesThatBreakTheGamesLines) {
    struct Case {
        const char* what;
        std::string name;
        bool accepted;
    };
    // Each of these characters takes two bytes, so the name is 128 bytes long and still allowed:
    // the limit of 64 counts characters, not bytes.
    std::string accents;
    for (int i = 0; i < 64; ++i) accents += "\xc3\xa9";
    // The name with a NUL is built with its length, as a plain literal would end at the NUL. Some
    // literals are split in two because a hex escape takes in each hex digit that follows, and the
    // A of Ann is one.
    const Case cases[] = {
        {"plain", "Ann", true},
        {"beyond ASCII", "Zo\xc3\xab \xe5\xa4\xaa\xe9\x83\x8e \xf0\x9f\x9a\x9a", true},
        {"64 characters of two bytes", accents, true},
        {"empty", "", false},
        {"65 characters", std::string(65, 'x'), false},
        {"newline", "Ann\nSession complete", false},
        {"carriage return", "Ann\r", false},
        {"tab", "A\tnn", false},
        {"NUL", std::string("An\0n", 4), false},
        {"escape", "Ann\x1b[31m", false},
        {"DEL", "Ann\x7f", false},
        {"C1 control", "Ann\xc2\x85", false},
        {"line separator", "Ann\xe2\x80\xa8", false},
        {"stray continuation byte", "\x80" "Ann", false},
        {"truncated sequence", "Ann\xc3", false},
        {"overlong slash", "\xc0\xaf" "Ann", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
        {"invalid lead byte", "\xff\xfe" "Ann", false},
    };
    for (const Case& c : cases) {
        // An accepted name gives no value, a refused one gives the reason as text. That reason
        // must stay on one line even when the refused name itself contains a line break.
        const std::optional<std::string> problem = PlayerNameRule::Problem(c.name);
        EXPECT_EQ(!problem, c.accepted) << c.what << (problem ? ": " + *problem : std::string());
        if (problem) EXPECT_EQ(problem->find('\n'), std::string::npos) << c.what;
    }
}

}  // namespace
}  // namespace longhaul::test
