// The end of the frame loop: a quit asked for (a signal, the window's close button, Ctrl+C) saves
// the current career once; a loop that stops at its frame limit, or after the scripted session's
// own last save, saves nothing more.
#include <gtest/gtest.h>

#include "support/GameFixture.h"
#include "platform/io/Application.h"
#include "platform/time/ApplicationQuit.h"

namespace longhaul::test {
namespace {

struct QuitCase {
    const char* name;
    bool quitAsked;
    bool sessionEnded;  // the scripted session gave its verdict after its own save
    int saves;
};

class QuitSaveTest : public CareerTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitSaveTest, AQuitAskedForSavesTheCareerOnceAsTheLoopEnds) {
    const QuitCase& c = GetParam();
    Frames(1);  // the manager is started and in the loop
    manager->saveOnQuit = !c.sessionEnded;
    if (c.quitAsked) Application::Quit(0);
    const int before = saves;
    const int count = profile->GetSaveCount();
    engine::SendApplicationQuit();
    engine::SendApplicationQuit();  // a second end of the loop saves nothing more
    SaveStore::GetInstance().FinishWrites();
    EXPECT_EQ(saves - before, c.saves);
    EXPECT_EQ(profile->GetSaveCount() - count, c.saves);
}

INSTANTIATE_TEST_SUITE_P(Table, QuitSaveTest,
                         ::testing::Values(QuitCase{"QuitAskedFor", true, false, 1},
                                           QuitCase{"FrameLimitReached", false, false, 0},
                                           QuitCase{"SessionsOwnEnd", true, true, 0}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace longhaul::test
