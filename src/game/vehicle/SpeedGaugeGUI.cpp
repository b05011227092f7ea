/*
 * Draws the truck's gauges twice: as textures and labels on the screen, and as needles and text on
 * objects in the cab. OnGUI drives both: UpdateValues turns the drivetrain's state into a speed
 * and two needle angles, the drawing methods use them, and UpdateCabObjects hands the same values
 * to the scene objects. Start has to find the drivetrain on the parent first; without it the last
 * values stay and the gear and speed labels are not drawn. DrawLamps and DrawLabel share alignSign
 * and alignOrigin as scratch state, so each sets both before reading them.
 */
#include <cmath>

#include "game/vehicle/Clutch.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/assets/Texture2D.h"
#include "platform/io/NumberFormat.h"
#include "platform/render/TextMesh.h"
#include "platform/ui/GUI.h"

namespace longhaul {

namespace {

// A missing texture measures 0, so layout sums need no null check and an absent lamp takes no room
// in its row.
float WidthOf(const Ref<Texture2D>& texture) { return texture ? float(texture->width()) : 0.0f; }
float HeightOf(const Ref<Texture2D>& texture) { return texture ? float(texture->height()) : 0.0f; }

}  // namespace

// The drivetrain is looked for on the direct parent only, not further up. The speed unit is turned
// into a factor once here, so changing speedUnit afterwards does not alter the display by itself.
void SpeedGaugeGUI::Start() {
    const Ref<Transform> parent = transform()->parent();
    drivetrain = parent ? parent->GetComponent<Drivetrain>() : nullptr;
    if (speedTextObject) speedText = speedTextObject->GetComponent<TextMesh>();
    if (gearTextObject) gearText = gearTextObject->GetComponent<TextMesh>();
    unitFactor = speedUnit == 0 ? VehicleInput::kKmhPerMs : kMphPerMs;
}

// Gears are stored as an index with neutral somewhere inside the range. With neutralGear 1, index
// 0 gives the reverse label, 1 the neutral label and 4 the text "3"; every index below neutral
// shares the one reverse label.
std::string SpeedGaugeGUI::GearText() const {
    if (!drivetrain) return {};
    const int gear = drivetrain->gear;
    const int neutral = drivetrain->neutralGear;
    if (gear < neutral) return kReverseLabel;
    if (gear == neutral) return kNeutralLabel;
    return NumberFormat::Shortest(gear - neutral);
}

// Reads the drivetrain without a check, so the caller must have tested it.
void SpeedGaugeGUI::UpdateValues() {
    // The sign is dropped here, so reversing shows a positive speed and turns the needle the same
    // way as driving forwards.
    speedMs = Mathf::Abs(useSecondSpeed ? drivetrain->avgDrivenSurfaceSpeed : drivetrain->localSpeed);
    speedKmh = speedMs * VehicleInput::kKmhPerMs;
    // Only the number follows the chosen unit; the needle below is computed from km/h whatever the
    // unit is.
    speedDisplay = speedMs * unitFactor;
    GUI::depth = guiDepth;
    // The limits on both factors are written back into the fields, so an out-of-range setting is
    // replaced, not just ignored for this frame.
    if (tachoFactor < 0.0f) tachoFactor = 0.0f;
    // The factor is the turn per 10 rpm: with a base of -120, a factor of 1.2 and 1500 rpm the
    // angle is -120 + 1500 * 0.12 = 60.
    tachoAngle = tachoBaseAngle + drivetrain->rpm * (tachoFactor / 10.0f);
    if (speedoFactor < 0.5f) speedoFactor = 0.5f;
    // With a factor of 1.5 and a base of -120, 80 km/h gives 120 - 120 = 0.
    speedoAngle = speedKmh * speedoFactor + speedoBaseAngle;
}

void SpeedGaugeGUI::OnGUI() {
    if (drivetrain) UpdateValues();
    // Outside play mode the screen gauges are drawn even with showGui off, so their layout can be
    // seen while editing.
    if (!Application::isPlaying() || showGui) {
        // Each right-aligned dial stands against the right edge by its own width.
        if (tachoDial)
            DrawDial(tachoDial, tachoNeedle, tachoNeedleSize, tachoAlignRight, tachoOffsetX, tachoOffsetY, tachoScale,
                     tachoAngle);
        if (speedoDial)
            DrawDial(speedoDial, speedoNeedle, speedoNeedleSize, speedoAlignRight, speedoOffsetX, speedoOffsetY,
                     speedoScale, speedoAngle);
        DrawLamps();
        DrawBars();
        if (drivetrain) {
            DrawLabel(gearLabelX, gearLabelY, gearLabelAlignRight, GearText(), gearStyle);
            DrawLabel(speedLabelX, speedLabelY, speedLabelAlignRight,
                      NumberFormat::Shortest(Mathf::RoundToInt(speedDisplay)), speedStyle);
        }
    }
    // Stands outside the test above, so the cab needles and texts keep moving while the screen
    // gauges are hidden.
    UpdateCabObjects();
}

// Draws one dial and, over its centre, a needle turned by the angle. The needle size is passed by
// reference because a size of zero is filled in here and kept by the caller's field.
void SpeedGaugeGUI::DrawDial(const Ref<Texture2D>& dial, const Ref<Texture2D>& needle, Vector2& needleSize,
                             int alignRight, float offsetX, float offsetY, float scale, float angle) {
    const float screenWidth = float(Screen::width());
    const float screenHeight = float(Screen::height());
    const float x = (alignRight == 1 ? screenWidth - WidthOf(dial) : 0.0f) + offsetX;
    // Screen y grows downwards, so the offset is counted up from the bottom: at height 1080, a
    // dial 256 high with offset 10 starts at 1080 - 256 - 10 + 4 = 818.
    const float y = screenHeight - HeightOf(dial) - offsetY + 4.0f;
    dialRect = Rect(x, y, WidthOf(dial) * scale, HeightOf(dial) * scale);
    GUI::DrawTexture(dialRect, dial);
    if (!needle) return;
    // Both components must be 0 for the texture's own size to be taken; a size with just one zero
    // is used as it is.
    if (needleSize.x == 0.0f && needleSize.y == 0.0f) needleSize = Vector2(WidthOf(needle), HeightOf(needle));
    needleRect = Rect(0.0f, 0.0f, needleSize.x * scale, needleSize.y * scale);
    // The size has to be set before the centre. The needle turns about the middle of its own
    // rectangle, so its picture must have the pivot in the middle too.
    needleRect.SetCenter(dialRect.center());
    needlePivot = needleRect.center();
    // The GUI matrix is shared by all drawing, so it is put back afterwards; otherwise everything
    // drawn after the needle would be turned as well.
    const Matrix4x4 saved = GUI::matrix;
    GUI::RotateMatrixAboutPivot(angle, needlePivot);
    GUI::DrawTexture(needleRect, needle);
    GUI::matrix = saved;
}

void SpeedGaugeGUI::DrawLamps() {
    const float screenWidth = float(Screen::width());
    const float screenHeight = float(Screen::height());
    alignSign = 1.0f;
    alignOrigin = 0.0f;
    // Right alignment reserves three widths of lampA: at screen width 1920, scale 0.5 and a 64
    // wide lamp the origin is 1920 - 96 = 1824, and a spacing of 10 then moves the start left to
    // 1814.
    if (lampAlignRight == 1) {
        alignSign = -1.0f;
        alignOrigin = float(Mathf::RoundToInt(screenWidth - lampScale * 3.0f * WidthOf(lampA)));
    }
    const bool playing = Application::isPlaying();
    // Without an input source all three lamps are lit while editing, to show their places, and
    // dark in play.
    const bool flags[3] = {inputSource ? inputSource->tractionControlActive : !playing,
                           inputSource ? inputSource->absActive : !playing,
                           inputSource ? inputSource->stabilityControlActive : !playing};
    const Ref<Texture2D>* lamps[3] = {&lampA, &lampB, &lampC};
    // The spacing is a margin before the first lamp; the lamps themselves stand edge to edge.
    float x = alignSign * lampSpacing + alignOrigin;
    for (int i = 0; i < 3; ++i) {
        const Ref<Texture2D>& lamp = *lamps[i];
        if (flags[i] && lamp) {
            const Rect rect(x, screenHeight - HeightOf(lamp) * lampScale - lampOffsetY, WidthOf(lamp) * lampScale,
                            HeightOf(lamp) * lampScale);
            GUI::DrawTexture(rect, lamp);
        }
        // The position advances for an unlit lamp too, so a lit one keeps its place whatever its
        // neighbours do.
        x += WidthOf(lamp) * lampScale;
    }
}

void SpeedGaugeGUI::DrawBars() {
    const bool playing = Application::isPlaying();
    // Stands in for pedal values when there is no input source: full bars while editing, empty
    // ones in play.
    const float idle = playing ? 0.0f : 1.0f;
    const float throttle = inputSource ? inputSource->throttle : idle;
    const float brake = inputSource ? inputSource->brake : idle;
    // The bar shows how far the clutch is released, the reverse of its engagement: 0.25 engaged
    // gives a bar of 0.75.
    const float clutch = drivetrain && drivetrain->clutch ? 1.0f - drivetrain->clutch->engagement : 1.0f;
    const float x = barsOffsetX + float(Screen::width()) - kBarWidth;
    const float y = float(Screen::height()) - barsOffsetY;
    // Negative heights: each bar grows upwards from the bottom line.
    GUI::DrawTexture(Rect(x, y, kBarWidth, -throttle * HeightOf(throttleBar)), throttleBar);
    // Each further bar stands 12 pixels to the left, which gives clutch, brake, throttle from left
    // to right.
    GUI::DrawTexture(Rect(x - 12.0f, y, kBarWidth, -brake * HeightOf(brakeBar)), brakeBar);
    GUI::DrawTexture(Rect(x - 24.0f, y, kBarWidth, -clutch * HeightOf(clutchBar)), clutchBar);
}

// Places a label by its distance from the bottom and from the chosen side. Right-aligned, x counts
// leftwards from 25 pixels inside the edge: at width 1920 an x of 100 puts the rectangle's left
// side at 1895 - 100 = 1795.
void SpeedGaugeGUI::DrawLabel(float x, float y, int alignRight, const std::string& text, const Ref<GUIStyle>& style) {
    alignSign = alignRight == 1 ? -1.0f : 1.0f;
    alignOrigin = alignRight == 1 ? float(Screen::width()) - 25.0f : 0.0f;
    const Rect rect(alignSign * x + alignOrigin, float(Screen::height()) - y - 50.0f, kLabelSize, kLabelSize);
    GUI::Label(rect, text, style);
}

void SpeedGaugeGUI::UpdateCabObjects() {
    if (speedText) speedText->text = NumberFormat::Shortest(Mathf::RoundToInt(speedDisplay));
    // Only the z angle is replaced; x and y are read back first, so a needle mounted at a tilt in
    // the dashboard keeps that tilt.
    const auto turn = [](const Ref<GameObject>& needle, float angle) {
        if (!needle) return;
        const Vector3 euler = needle->transform()->localEulerAngles();
        needle->transform()->SetLocalEulerAngles(Vector3(euler.x, euler.y, angle));
    };
    turn(revNeedleObject, tachoAngle);
    turn(speedNeedleObject, speedoAngle);
    // Without a drivetrain GearText is empty, so the test keeps the text that is already there
    // from being wiped.
    if (gearText && drivetrain) gearText->text = GearText();
}

// Only settings and object links are registered. The drivetrain, text meshes and unit factor come
// from Start, and the angles from UpdateValues.
ENGINE_REFLECT_DEFINE(SpeedGaugeGUI, "SpeedGaugeGUI", Base<MonoBehaviour>(), Field("guiDepth", &SpeedGaugeGUI::guiDepth),
                      Field("tachoDial", &SpeedGaugeGUI::tachoDial), Field("tachoOffsetX", &SpeedGaugeGUI::tachoOffsetX),
                      Field("tachoOffsetY", &SpeedGaugeGUI::tachoOffsetY),
                      Field("tachoAlignRight", &SpeedGaugeGUI::tachoAlignRight),
                      Field("tachoScale", &SpeedGaugeGUI::tachoScale), Field("tachoNeedle", &SpeedGaugeGUI::tachoNeedle),
                      Field("tachoNeedleSize", &SpeedGaugeGUI::tachoNeedleSize),
                      Field("tachoBaseAngle", &SpeedGaugeGUI::tachoBaseAngle),
                      Field("tachoFactor", &SpeedGaugeGUI::tachoFactor), Field("speedoDial", &SpeedGaugeGUI::speedoDial),
                      Field("speedoOffsetX", &SpeedGaugeGUI::speedoOffsetX),
                      Field("speedoOffsetY", &SpeedGaugeGUI::speedoOffsetY),
                      Field("speedoAlignRight", &SpeedGaugeGUI::speedoAlignRight),
                      Field("speedoScale", &SpeedGaugeGUI::speedoScale),
                      Field("speedoNeedle", &SpeedGaugeGUI::speedoNeedle),
                      Field("speedoNeedleSize", &SpeedGaugeGUI::speedoNeedleSize),
                      Field("speedoBaseAngle", &SpeedGaugeGUI::speedoBaseAngle),
                      Field("speedoFactor", &SpeedGaugeGUI::speedoFactor),
                      Field("useSecondSpeed", &SpeedGaugeGUI::useSecondSpeed),
                      Field("speedUnit", &SpeedGaugeGUI::speedUnit), Field("speedStyle", &SpeedGaugeGUI::speedStyle),
                      Field("speedLabelX", &SpeedGaugeGUI::speedLabelX), Field("speedLabelY", &SpeedGaugeGUI::speedLabelY),
                      Field("speedLabelAlignRight", &SpeedGaugeGUI::speedLabelAlignRight),
                      Field("gearStyle", &SpeedGaugeGUI::gearStyle), Field("gearLabelX", &SpeedGaugeGUI::gearLabelX),
                      Field("gearLabelY", &SpeedGaugeGUI::gearLabelY),
                      Field("gearLabelAlignRight", &SpeedGaugeGUI::gearLabelAlignRight),
                      Field("clutchBar", &SpeedGaugeGUI::clutchBar), Field("throttleBar", &SpeedGaugeGUI::throttleBar),
                      Field("brakeBar", &SpeedGaugeGUI::brakeBar), Field("barsOffsetX", &SpeedGaugeGUI::barsOffsetX),
                      Field("barsOffsetY", &SpeedGaugeGUI::barsOffsetY), Field("lampB", &SpeedGaugeGUI::lampB),
                      Field("lampA", &SpeedGaugeGUI::lampA), Field("lampC", &SpeedGaugeGUI::lampC),
                      Field("lampSpacing", &SpeedGaugeGUI::lampSpacing),
                      Field("lampOffsetY", &SpeedGaugeGUI::lampOffsetY),
                      Field("lampAlignRight", &SpeedGaugeGUI::lampAlignRight),
                      Field("lampScale", &SpeedGaugeGUI::lampScale),
                      Field("speedTextObject", &SpeedGaugeGUI::speedTextObject),
                      Field("gearTextObject", &SpeedGaugeGUI::gearTextObject),
                      Field("revNeedleObject", &SpeedGaugeGUI::revNeedleObject),
                      Field("speedNeedleObject", &SpeedGaugeGUI::speedNeedleObject),
                      Field("showGui", &SpeedGaugeGUI::showGui), Field("inputSource", &SpeedGaugeGUI::inputSource));

}  // namespace longhaul
