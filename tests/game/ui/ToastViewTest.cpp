// The toast widget: its message on show, gone 3 s of game time later, kept when stopped.
#include <gtest/gtest.h>

#include "game/ui/ToastView.h"
#include "support/PlatformFixture.h"

namespace longhaul {
namespace {

class ToastViewTest : public engine::test::PlatformTest {
protected:
    // The label is a child of the widget and goes with it. One frame runs before each test, so the
    // view has started before Show is called.
    void SetUp() override {
        PlatformTest::SetUp();
        widget = GameObject::Create("Toast");
        view = widget->AddComponent<ToastView>();
        Ref<GameObject> label = GameObject::Create("Label");
        label->transform()->SetParent(widget->transform(), false);
        view->text = label->AddComponent<Text>();
        view->entry = ScriptableObject::CreateInstance<ToastDefinition>();
        view->entry->message = "Your driver has finished a job";
        Frames(1);
    }

    Ref<GameObject> widget;
    Ref<ToastView> view;
};

TEST_F(ToastViewTest, ShowPutsTheMessageUpAndTheWidgetGoesThreeSecondsOfGameTimeLater) {
    view->Show();
    EXPECT_EQ(view->text->text, "Your driver has finished a job");
    // Checks at 2.9 and 3.1 seconds enclose the limit of three.
    Seconds(2.9);
    EXPECT_TRUE(widget);
    Seconds(0.2);
    EXPECT_FALSE(widget) << "the whole object goes";
}

TEST_F(ToastViewTest, TheTimerStandsStillWhileTheTimeScaleIsZero) {
    view->Show();
    Seconds(1.0);
    Time::SetTimeScale(0.0f);
    Seconds(10.0);
    EXPECT_TRUE(widget) << "paused: no game time passes";
    Time::SetTimeScale(1.0f);
    // 1.0 before the pause and 1.9 after it make 2.9 seconds of game time. The ten paused seconds
    // add nothing, and the next 0.2 passes the limit.
    Seconds(1.9);
    EXPECT_TRUE(widget);
    Seconds(0.2);
    EXPECT_FALSE(widget);
}

TEST_F(ToastViewTest, StopAutoDestroyKeepsTheWidgetAndAnotherShowStartsTheTimerAfresh) {
    view->Show();
    Seconds(2.0);
    view->StopAutoDestroy();
    EXPECT_FALSE(view->autoDestroyPending());
    // Seven seconds after Show, far beyond the limit, the widget must still be there.
    Seconds(5.0);
    ASSERT_TRUE(widget);

    view->Show();
    Seconds(2.0);
    view->Show();  // restarts: three more seconds from here
    // This is 4.5 seconds after the second Show but only 2.5 after the third. A timer that was not
    // restarted would have removed the widget by now.
    Seconds(2.5);
    EXPECT_TRUE(widget);
    Seconds(0.6);
    EXPECT_FALSE(widget);
}

}  // namespace
}  // namespace longhaul
