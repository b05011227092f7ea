// The immediate-mode GUI's pass: when it runs, the order its scripts' output is drawn in, the
// matrix and rectangles of its records, and label styles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/assets/Resources.h"
#include "platform/assets/Texture2D.h"
#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/io/Application.h"
#include "platform/io/Screen.h"
#include "platform/ui/GUI.h"
#include "platform/ui/Text.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

// Runs the function it is given in every OnGUI call.
class GuiScript : public MonoBehaviour {
public:
    // What OnGUI does for this script. It may stay empty, in which case the call is still traced
    // but draws nothing.
    std::function<void()> draw;
    // Not owned. The vector must outlive every frame the script takes part in; null switches the
    // tracing off.
    std::vector<std::string>* trace = nullptr;

    void LateUpdate() override {
        if (trace) trace->push_back("LateUpdate");
    }
    void OnGUI() override {
        // The event type is read inside the pass, so a call made for any event but Repaint shows
        // up as a different string and fails the comparison.
        if (trace) trace->push_back(GUI::eventType() == GUIEventType::Repaint ? "OnGUI repaint" : "OnGUI other");
        if (draw) draw();
    }
};

class GUITest : public test::PlatformTest {
protected:
    // Each call makes its own game object, so the order of the calls is the order in which the
    // scripts are enabled. The depth test relies on that. Passing nullptr leaves draw empty.
    static Ref<GuiScript> Script(std::function<void()> draw) {
        Ref<GuiScript> script = GameObject::Create("Gui")->AddComponent<GuiScript>();
        script->draw = std::move(draw);
        return script;
    }
    // Walks commands(), which is in draw order, and skips textures. GUI::labels() keeps call order
    // instead, so the two can be compared to see the sorting.
    static std::vector<std::string> DrawnTexts() {
        std::vector<std::string> texts;
        for (const GUIDrawCommand& command : GUI::commands()) {
            if (command.kind == GUIDrawCommand::Kind::Label) texts.push_back(command.label().text);
        }
        return texts;
    }
    // Compares with a tolerance because a rotation by 90 degrees goes through a float sine and
    // cosine and need not land on whole pixels.
    static void ExpectNear(Vector2 actual, Vector2 expected, const char* what) {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    }
};

TEST_F(GUITest, OnePassPerFrameAfterLateUpdateInOneRepaintEvent) {
    std::vector<std::string> trace;
    Script(nullptr)->trace = &trace;
    EXPECT_TRUE(Application::isPlaying());
    Frames(3);
    // Three frames must give exactly three pairs. A second OnGUI call in a frame, or one that ran
    // before LateUpdate, would change the list.
    EXPECT_EQ(trace, (std::vector<std::string>{"LateUpdate", "OnGUI repaint", "LateUpdate", "OnGUI repaint",
                                               "LateUpdate", "OnGUI repaint"}));
    EXPECT_EQ(GUI::passCount(), 3);
    EXPECT_EQ(GUI::eventType(), GUIEventType::None) << "outside the pass";
}

TEST_F(GUITest, LowerDepthIsDrawnLaterAndEachScriptStartsAtDepthZero) {
    // Enabled (and so called) in the order: depth 1, depth 2, no depth set.
    Script([] {
        // The depth is set before the label because a label is recorded with the depth in force at
        // the time of its call.
        GUI::depth = 1;
        GUI::Label(Rect(0, 0, 10, 10), "depth 1");
    });
    Script([] {
        GUI::depth = 2;
        GUI::Label(Rect(0, 0, 10, 10), "depth 2 a");
        GUI::Label(Rect(0, 0, 10, 10), "depth 2 b");
    });
    Script([] { GUI::Label(Rect(0, 0, 10, 10), "default"); });
    Frames(1);
    // In call order the depths are 1, 2, 2, 0. Drawing goes from the highest to the lowest, which
    // gives 2, 2, 1, 0, and the two labels of equal depth keep their call order.
    EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"depth 2 a", "depth 2 b", "depth 1", "default"}));
    ASSERT_EQ(GUI::labels().size(), 4u);
    EXPECT_EQ(GUI::labels()[0].text, "depth 1") << "the records stay in call order";
    // The script before this one left the depth at 2, so a 0 here means the value was reset
    // between scripts.
    EXPECT_EQ(GUI::labels()[3].depth, 0);
    // The next pass replaces the record.
    Frames(1);
    // Four again and not eight: records do not pile up from one pass to the next.
    EXPECT_EQ(GUI::commands().size(), 4u);
}

TEST_F(GUITest, ARotationAboutAPivotSavedAndRestoredLeavesLaterCommandsUnrotated) {
    Script([] {
        // A copy by value, so the rotation below does not change it.
        const Matrix4x4 saved = GUI::matrix;
        GUI::RotateMatrixAboutPivot(90.0f, Vector2(50.0f, 50.0f));
        GUI::Label(Rect(60.0f, 50.0f, 20.0f, 4.0f), "needle");
        GUI::matrix = saved;
        GUI::Label(Rect(60.0f, 50.0f, 20.0f, 4.0f), "after");
        GUI::RotateMatrixAboutPivot(45.0f, Vector2::zero);  // not restored: the next script starts afresh
    });
    Script([] { GUI::Label(Rect(1.0f, 2.0f, 3.0f, 4.0f), "next script"); });
    Frames(1);
    const std::vector<GUIDrawCommand>& commands = GUI::commands();
    ASSERT_EQ(commands.size(), 3u);
    Vector2 corners[4];
    // The rotation turns an offset (x, y) from the pivot into (-y, x). The top left corner is (10,
    // 0) from (50, 50) and lands at (50, 60); the bottom right is (30, 4) from it and lands at
    // (46, 80).
    commands[0].ScreenCorners(corners);
    // Clockwise on the screen (y down): right of the pivot turns to below it.
    ExpectNear(corners[0], Vector2(50.0f, 60.0f), "top left");
    ExpectNear(corners[1], Vector2(50.0f, 80.0f), "top right");
    ExpectNear(corners[2], Vector2(46.0f, 80.0f), "bottom right");
    // The matrix is stored beside the rectangle and applied only when the corners are asked for.
    EXPECT_EQ(commands[0].rect().x, 60.0f) << "the rectangle is kept as given";
    // Command 1 is unrotated because the script restored the matrix, command 2 because a new
    // script does not inherit the 45 degrees left behind.
    for (int i : {1, 2}) {
        EXPECT_TRUE(commands[i].matrix().isIdentity()) << commands[i].label().text;
        commands[i].ScreenCorners(corners);
        ExpectNear(corners[0], commands[i].rect().position(), "unrotated");
    }
}

TEST_F(GUITest, RectanglesAreRecordedInScreenPixelsFromTheTopLeft) {
    // Must come before the frame, since the label's place is computed from the screen size inside
    // OnGUI.
    Screen::SetSize(1024, 768);
    Ref<Texture2D> texture = Object::Create<Texture2D>(4, 4);
    Script([texture] {
        GUI::DrawTexture(Rect(10.0f, 20.0f, 64.0f, 32.0f), texture);
        GUI::DrawTexture(Rect(0.0f, 0.0f, 8.0f, 8.0f), nullptr);
        // At 1024 by 768 this starts at (924, 738), so its far corner is exactly the screen's.
        GUI::Label(Rect(float(Screen::width()) - 100.0f, float(Screen::height()) - 30.0f, 100.0f, 30.0f), "corner");
    });
    Frames(1);
    ASSERT_EQ(GUI::textures().size(), 1u) << "a null texture draws nothing";
    const std::vector<GUIDrawCommand>& commands = GUI::commands();
    // One texture and one label: the null texture leaves no empty command in the draw order
    // either.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].kind, GUIDrawCommand::Kind::Texture);
    EXPECT_EQ(commands[0].texture().texture, texture);
    Vector2 corners[4];
    commands[0].ScreenCorners(corners);
    ExpectNear(corners[0], Vector2(10.0f, 20.0f), "top left");
    // Corner 2 is the start plus the size: 10 + 64 and 20 + 32.
    ExpectNear(corners[2], Vector2(74.0f, 52.0f), "bottom right");
    commands[1].ScreenCorners(corners);
    ExpectNear(corners[2], Vector2(1024.0f, 768.0f), "the label ends at the bottom-right corner");
}

TEST_F(GUITest, AStyledLabelTakesTheStylesFontSizeColourAndAlignment) {
    const std::filesystem::path pack = dataDir() / "pack";
    // An output stream does not create missing directories, so the folder has to exist before the
    // file is opened.
    std::filesystem::create_directories(pack / "styles");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the style is loaded.
    std::ofstream(pack / "styles/Speed.asset.json") << R"({ "type": "GUIStyle", "fields": {
        "font": "fonts/Gauge.ttf", "fontSize": 30, "textColor": [1, 0, 0, 1], "alignment": "MiddleRight" } })";
    // Set before the load, which names the style relative to this folder and without its
    // extension.
    Application::SetStreamingAssetsPath(pack.string());
    const Ref<GUIStyle> style = Resources::Load<GUIStyle>("styles/Speed");
    ASSERT_TRUE(style);
    Script([style] {
        GUI::color = Color(1.0f, 1.0f, 1.0f, 0.5f);
        GUI::Label(Rect(0, 0, 50, 20), "88", style);
        // Applies to the labels that follow. The null style below makes the second label fall back
        // on the GUI's own settings.
        GUI::fontSize = 12;
        GUI::Label(Rect(0, 0, 50, 20), "plain", nullptr);
    });
    Frames(1);
    ASSERT_EQ(GUI::labels().size(), 2u);
    const GUILabelRecord& styled = GUI::labels()[0];
    EXPECT_EQ(styled.fontSize, 30);
    EXPECT_EQ(styled.font, "fonts/Gauge.ttf");
    EXPECT_EQ(styled.alignment, TextAnchor::MiddleRight);
    // Multiplied channel by channel: (1, 0, 0, 1) times (1, 1, 1, 0.5).
    EXPECT_EQ(styled.color, Color(1.0f, 0.0f, 0.0f, 0.5f)) << "the style's colour tinted by GUI::color";
    EXPECT_EQ(styled.style, style);
    const GUILabelRecord& plain = GUI::labels()[1];
    EXPECT_EQ(plain.fontSize, 12);
    EXPECT_EQ(plain.alignment, TextAnchor::UpperLeft);
    EXPECT_EQ(plain.color, Color(1.0f, 1.0f, 1.0f, 0.5f));
}

}  // namespace
}  // namespace engine
