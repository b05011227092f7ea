/*
 * Checks the dashboard by writing the drivetrain and input fields, running a frame and reading
 * what was drawn. Build() prepares an inactive truck, the test sets up the gauge, and Start() then
 * activates it and runs the first frame. Results come from the GUI's recorded commands and labels,
 * from text meshes and needle objects in the cab, and from the angles the gauge stores. Expected
 * rectangles are worked out from the 1024 x 768 screen set in SetUp(). The last test loads the
 * truck prefab instead and checks that its dashboard is filled in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/vehicle/Clutch.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Texture2D.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/GUI.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

// A truck with a resting drivetrain and input source (their fields are written by the tests) and
// the dashboard on a child, on a 1024 x 768 screen.
class SpeedGaugeGUITest : public engine::test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Screen::SetSize(1024, 768);
        Build();
    }
    // A new truck in place of the last one.
    void Build() {
        // The old truck goes at once, so its dashboard cannot draw into the frames of the new one.
        if (truck) Object::DestroyImmediate(truck);
        truck = GameObject::Create("Truck");
        // Keeping the truck inactive holds back the gauge's Start, so a test can set fields before
        // the gauge first reads them.
        truck->SetActive(false);
        drivetrain = truck->AddComponent<Drivetrain>();
        // Disabled, the drivetrain and the input source do not update themselves, so the values
        // written by a test stay as they are.
        drivetrain->SetEnabled(false);
        input = truck->AddComponent<VehicleInput>();
        input->SetEnabled(false);
        Ref<GameObject> child = GameObject::Create("Dashboard");
        child->transform()->SetParent(truck->transform(), false);
        gauge = child->AddComponent<SpeedGaugeGUI>();
        gauge->inputSource = input;
    }
    // Wakes the truck (the gauge's Start) and runs one frame with its GUI pass.
    void Start() {
        truck->SetActive(true);
        Frames(1);
    }
    static Ref<Texture2D> Texture(int width, int height) {
        return Object::Create<Texture2D>(width, height, TextureFormat::RGBA32, false);
    }
    // The command that drew `texture`; fails the test when there is none.
    static const GUIDrawCommand* Drawn(const Ref<Texture2D>& texture) {
        // The result points into the GUI's own command list, so tests look it up again after each
        // frame. The kind is compared first because texture() is meant for texture commands.
        for (const GUIDrawCommand& command : GUI::commands()) {
            if (command.kind == GUIDrawCommand::Kind::Texture && command.texture().texture == texture) return &command;
        }
        return nullptr;
    }
    // A missing label gives a visible marker text, so a failed comparison differs from a label
    // that was drawn empty.
    static std::string LabelIn(const Ref<GUIStyle>& style) {
        for (const GUILabelRecord& label : GUI::labels()) {
            if (label.style == style) return label.text;
        }
        return "<none>";
    }
    static Ref<GUIStyle> Style() { return ScriptableObject::CreateInstance<GUIStyle>(); }
    static Ref<GameObject> TextObject(const char* name) {
        Ref<GameObject> object = GameObject::Create(name);
        object->AddComponent<TextMesh>();
        return object;
    }

    Ref<GameObject> truck;
    Ref<Drivetrain> drivetrain;
    Ref<VehicleInput> input;
    Ref<SpeedGaugeGUI> gauge;
};

TEST_F(SpeedGaugeGUITest, TheSpeedTextFollowsTheUnitWhileTheNeedleFollowsKmh) {
    struct Case {
        int unit;
        const char* text;
    };
    for (const Case c : {Case{1, "45"}, Case{0, "72"}}) {  // 20 m/s x 2.237 = 44.74; x 3.6 = 72
        // Each row gets a new truck, so the unit is set before the gauge starts.
        Build();
        gauge->speedUnit = c.unit;
        // With a factor of 1 the needle angle equals the speed in km/h, which is 72 in both rows
        // although the text differs.
        gauge->speedoFactor = 1.0f;
        gauge->speedStyle = Style();
        gauge->speedTextObject = TextObject("Speed");
        drivetrain->localSpeed = -20.0f;  // the magnitude counts
        Start();
        EXPECT_EQ(LabelIn(gauge->speedStyle), c.text) << c.unit;
        EXPECT_EQ(gauge->speedTextObject->GetComponent<TextMesh>()->text, c.text) << c.unit;
        EXPECT_FLOAT_EQ(gauge->speedoAngle, 72.0f) << c.unit;
    }
}

TEST_F(SpeedGaugeGUITest, TheGearTextShowsReverseNeutralAndForwardGearsFromOne) {
    gauge->gearStyle = Style();
    gauge->gearTextObject = TextObject("Gear");
    // With neutral at index 1, index 0 is reverse and a forward gear shows its index less 1: 2
    // gives "1" and 5 gives "4".
    drivetrain->neutralGear = 1;
    Start();
    struct Case {
        int gear;
        const char* text;
    };
    for (const Case c : {Case{0, SpeedGaugeGUI::kReverseLabel}, Case{1, SpeedGaugeGUI::kNeutralLabel}, Case{2, "1"},
                         Case{5, "4"}}) {
        drivetrain->gear = c.gear;
        Frames(1);
        EXPECT_EQ(LabelIn(gauge->gearStyle), c.text) << c.gear;
        EXPECT_EQ(gauge->gearTextObject->GetComponent<TextMesh>()->text, c.text) << c.gear;
    }
}

TEST_F(SpeedGaugeGUITest, FactorsAreClampedAndTheRevNeedleTurnsAboutItsCentre) {
    // Both factors lie below their lower limits and are raised, 0.2 to 0.5 and -1 to 0. The rev
    // factor of 0 then holds the needle at 0 in spite of 700 rpm.
    gauge->speedoFactor = 0.2f;
    gauge->tachoFactor = -1.0f;
    drivetrain->rpm = 700.0f;
    Start();
    EXPECT_EQ(gauge->speedoFactor, 0.5f);
    EXPECT_EQ(gauge->tachoFactor, 0.0f);
    EXPECT_EQ(gauge->tachoAngle, 0.0f);

    gauge->tachoFactor = 3.5714f;
    gauge->tachoDial = Texture(200, 200);
    gauge->tachoNeedle = Texture(20, 100);
    Frames(1);
    // 700 rpm x 3.5714 / 10 = 249.998 degrees.
    EXPECT_NEAR(gauge->tachoAngle, 250.0f, 1e-2f);  // 249.998
    EXPECT_EQ(GUI::commands().front().depth, 2) << "drawn at guiDepth";
    const GUIDrawCommand* needle = Drawn(gauge->tachoNeedle);
    ASSERT_TRUE(needle);
    // The dial at (0, 768 - 200 + 4); the needle centred in it, turned about that centre.
    const Vector2 centre(100.0f, 672.0f);
    // The dial's top is 768 - 200 + 4 = 572 and half its height is 100, which gives 672. The
    // rectangle itself is the unturned one; the turn is in the matrix.
    EXPECT_EQ(needle->rect().center(), centre);
    Vector2 corners[4];
    needle->ScreenCorners(corners);
    // Corners 0 and 2 are opposite, so their midpoint is the needle's centre after turning. It
    // stays put only if the pivot is that centre.
    const Vector2 middle = (corners[0] + corners[2]) * 0.5f;
    EXPECT_NEAR(middle.x, centre.x, 1e-3f);
    EXPECT_NEAR(middle.y, centre.y, 1e-3f);
    // The needle's tip, 50 px straight up unturned (-90 degrees), turned 250 degrees clockwise.
    const Vector2 tip = (corners[0] + corners[1]) * 0.5f - centre;
    // Screen y points down, so angles grow clockwise: -90 + 250 = 160.
    EXPECT_NEAR(std::atan2(tip.y, tip.x) * Mathf::Rad2Deg, 160.0f, 1e-2f);
    EXPECT_TRUE(Drawn(gauge->tachoDial)->matrix().isIdentity()) << "the matrix is restored";
}

// Each right-aligned dial stands against the right edge by its own width, with or without the
// other dial.
TEST_F(SpeedGaugeGUITest, RightAlignedDialsSubtractTheirOwnWidth) {
    struct Case {
        bool withSpeedometer;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        Build();
        // The dials differ in width, 200 against 256, so using the wrong dial's width would move
        // the result by 56 pixels.
        gauge->tachoDial = Texture(200, 150);
        gauge->tachoAlignRight = 1;
        gauge->tachoOffsetX = 3.0f;
        gauge->tachoOffsetY = 10.0f;
        if (c.withSpeedometer) {
            gauge->speedoDial = Texture(256, 256);
            gauge->speedoOffsetX = 5.0f;
        }
        Start();
        const GUIDrawCommand* tacho = Drawn(gauge->tachoDial);
        ASSERT_TRUE(tacho);
        // The left edge is 1024 - 200 = 824 plus the offset of 3. The top is 768 - 150 - 10 + 4 =
        // 612, so a positive y offset moves the dial up.
        EXPECT_EQ(tacho->rect(), Rect(824.0f + 3.0f, 768.0f - 150.0f - 10.0f + 4.0f, 200.0f, 150.0f));
        if (c.withSpeedometer) {
            ASSERT_TRUE(Drawn(gauge->speedoDial));
            // 1024 - 256 = 768, and the offset of 5 is added to that.
            EXPECT_EQ(Drawn(gauge->speedoDial)->rect().x, 768.0f + 5.0f);
        }
        // Leaving out the speedometer textures must not cause an error either.
        EXPECT_EQ(CountLog(LogType::Error) + CountLog(LogType::Exception), 0);
    }
}

TEST_F(SpeedGaugeGUITest, TheLampRowShowsTheInputFlagsFromTheRightEdge) {
    gauge->lampA = Texture(64, 32);
    gauge->lampB = Texture(64, 32);
    gauge->lampC = Texture(64, 32);
    gauge->lampAlignRight = 1;
    gauge->lampOffsetY = 6.0f;
    Start();
    EXPECT_FALSE(Drawn(gauge->lampA)) << "no flag set";
    input->tractionControlActive = true;
    Frames(1);
    ASSERT_TRUE(Drawn(gauge->lampA));
    // Three lamps of 64 pixels fill the row, so it begins at 1024 - 3 x 64 = 832. Lamp A keeps
    // this place while the other two are dark.
    EXPECT_EQ(Drawn(gauge->lampA)->rect(), Rect(832.0f, 768.0f - 32.0f - 6.0f, 64.0f, 32.0f));
    EXPECT_FALSE(Drawn(gauge->lampB));
    input->absActive = true;
    input->stabilityControlActive = true;
    Frames(1);
    ASSERT_TRUE(Drawn(gauge->lampB) && Drawn(gauge->lampC));
    // The places follow in steps of one lamp width: 832, 896, 960.
    EXPECT_EQ(Drawn(gauge->lampB)->rect().x, 896.0f);
    EXPECT_EQ(Drawn(gauge->lampC)->rect().x, 960.0f);
}

TEST_F(SpeedGaugeGUITest, TheBarsGrowUpwardsByTheirFractions) {
    gauge->throttleBar = Texture(10, 100);
    gauge->brakeBar = Texture(10, 100);
    gauge->clutchBar = Texture(10, 100);
    gauge->barsOffsetX = -4.0f;
    gauge->barsOffsetY = 20.0f;
    Start();
    input->throttle = 0.5f;
    input->brake = 0.25f;
    // The clutch bar shows how far the clutch is released, 1 - 0.75 = 0.25, so it is 25 pixels
    // high like the brake bar.
    drivetrain->clutch->engagement = 0.75f;
    Frames(1);
    const float x = -4.0f + 1024.0f - 10.0f, y = 768.0f - 20.0f;
    // A negative height makes the bar rise from its base at y = 748: 0.5 x 100 pixels gives -50.
    EXPECT_EQ(Drawn(gauge->throttleBar)->rect(), Rect(x, y, 10.0f, -50.0f));
    // Each further bar stands 12 pixels to the left of the one before it.
    EXPECT_EQ(Drawn(gauge->brakeBar)->rect(), Rect(x - 12.0f, y, 10.0f, -25.0f));
    EXPECT_EQ(Drawn(gauge->clutchBar)->rect(), Rect(x - 24.0f, y, 10.0f, -25.0f));
}

TEST_F(SpeedGaugeGUITest, CabNeedlesTurnAboutTheirLocalZOnly) {
    Ref<GameObject> rev = GameObject::Create("RevNeedle");
    Ref<GameObject> speed = GameObject::Create("SpeedNeedle");
    // Tilts on x and y must survive the update, since just the z angle is the gauge's to write.
    rev->transform()->SetLocalEulerAngles(Vector3(10.0f, 20.0f, 0.0f));
    speed->transform()->SetLocalEulerAngles(Vector3(0.0f, 90.0f, 5.0f));
    gauge->revNeedleObject = rev;
    gauge->speedNeedleObject = speed;
    gauge->speedoFactor = 1.0f;
    gauge->tachoBaseAngle = -30.0f;
    drivetrain->rpm = 1000.0f;
    drivetrain->localSpeed = 10.0f;
    Start();
    const Vector3 r = rev->transform()->localEulerAngles();
    EXPECT_NEAR(r.x, 10.0f, 1e-3f);
    EXPECT_NEAR(r.y, 20.0f, 1e-3f);
    // The base angle is added to the rev angle, so the needle ends at 327.14 degrees.
    EXPECT_NEAR(r.z, -30.0f + 357.14f, 1e-2f);  // 1000 rpm x 0.35714
    const Vector3 s = speed->transform()->localEulerAngles();
    EXPECT_NEAR(s.y, 90.0f, 1e-3f);
    // 10 m/s is 36 km/h, and at a factor of 1 that is the angle. It replaces the old z of 5
    // instead of adding to it.
    EXPECT_NEAR(s.z, 36.0f, 1e-3f);
}

TEST_F(SpeedGaugeGUITest, AZeroNeedleSizeTakesTheTexturesSizeOnce) {
    gauge->speedoDial = Texture(256, 256);
    gauge->speedoNeedle = Texture(16, 120);
    gauge->speedoScale = 0.5f;
    Start();
    // The stored size is the unscaled texture size. The scale of 0.5 is applied when drawing,
    // which gives 8 x 60.
    EXPECT_EQ(gauge->speedoNeedleSize, Vector2(16.0f, 120.0f));
    EXPECT_EQ(Drawn(gauge->speedoNeedle)->rect().size(), Vector2(8.0f, 60.0f)) << "scaled with the dial";
    // The size is no longer zero, so a new texture does not change it.
    gauge->speedoNeedle = Texture(32, 32);
    Frames(1);
    EXPECT_EQ(gauge->speedoNeedleSize, Vector2(16.0f, 120.0f));
}

TEST_F(SpeedGaugeGUITest, HiddenWhilePlayingWithoutShowGuiButTheCabStillFollows) {
    gauge->speedoDial = Texture(256, 256);
    gauge->speedTextObject = TextObject("Speed");
    // This switch must stop the drawing alone; the text mesh in the cab still has to receive 10
    // m/s as "36".
    gauge->showGui = false;
    drivetrain->localSpeed = 10.0f;
    Start();
    EXPECT_TRUE(GUI::commands().empty());
    EXPECT_EQ(gauge->speedTextObject->GetComponent<TextMesh>()->text, "36");
}

// The content pack's truck carries the dashboard on a direct child (it reads the root's
// drivetrain), with its generated textures and its two label styles.
TEST_F(SpeedGaugeGUITest, TheStarterTruckHasTheDashboardWithItsTexturesAndStyles) {
    // The count is taken before loading, so the later comparison concerns errors logged by the
    // load itself.
    const int errors = CountLog(LogType::Error);
    Ref<GameObject> prefab = Resources::Load<GameObject>("prefabs/trucks/StarterTruck");
    ASSERT_TRUE(prefab);
    EXPECT_EQ(CountLog(LogType::Error), errors);
    // The argument includes inactive children in the search, so the dashboard is found even where
    // its object is switched off.
    Ref<SpeedGaugeGUI> content = prefab->GetComponentInChildren<SpeedGaugeGUI>(true);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->transform()->parent(), prefab->transform());
    const SpeedGaugeGUI& g = *content;
    int textures = 0;
    // The running count is printed with each check, so a failure tells which slot of this list is
    // empty.
    for (const Ref<Texture2D>* slot : {&g.tachoDial, &g.tachoNeedle, &g.speedoDial, &g.speedoNeedle, &g.lampA, &g.lampB,
                                       &g.lampC, &g.throttleBar, &g.brakeBar, &g.clutchBar}) {
        ASSERT_TRUE(*slot) << textures;
        EXPECT_GT((*slot)->width(), 0) << textures;
        ++textures;
    }
    EXPECT_EQ(textures, 10);
    ASSERT_TRUE(g.speedStyle && g.gearStyle);
    EXPECT_GT(g.speedStyle->fontSize, 0);
    // Two separate style objects are required, so changing one text's look leaves the other alone.
    EXPECT_NE(g.speedStyle, g.gearStyle);
}

}  // namespace
}  // namespace longhaul::test
