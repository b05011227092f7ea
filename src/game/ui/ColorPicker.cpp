/*
 * Keeps one colour as both RGB and HSV and lets several widgets edit and show it. A widget's
 * change goes to the picker through AssignChannel or SetColor; the picker brings both forms into
 * line and raises its colour event, then its HSV event. The square, the sliders, the strips and
 * the hex field listen to these and redraw. Setting a slider from such an event makes it call
 * back, so the square and the channel sliders each hold a flag that swallows that echo. Tokens
 * from subscribing are kept and given back on disable or destroy.
 */
#include "game/ui/ColorPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/assets/Texture2D.h"
#include "platform/reflect/EngineObjects.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace longhaul {

// Takes the hue in degrees, any turn of the circle, and saturation and value clamped to 0..1. The
// strongest channel gets c, the next x and the weakest 0, then m lifts all three so that the
// strongest equals v. Hue 90 with full saturation and value: sector 1.5, x = 1 - |1.5 - 1| = 0.5,
// case 1, giving (0.5, 1, 0).
Color ColorMath::HsvToRgb(float hue, float saturation, float value, float alpha) {
    float h = std::fmod(hue, 360.0f);
    if (h < 0.0f) h += 360.0f;
    const float s = Mathf::Clamp01(saturation);
    const float v = Mathf::Clamp01(value);
    const float c = v * s;
    const float sector = h / 60.0f;
    const float x = c * (1.0f - std::fabs(std::fmod(sector, 2.0f) - 1.0f));
    float r = 0.0f, g = 0.0f, b = 0.0f;
    // A tiny negative hue can round to exactly 360 when 360 is added; the % 6 brings that sector 6
    // back to 0.
    switch (static_cast<int>(sector) % 6) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    const float m = v - c;
    return Color(r + m, g + m, b + m, alpha);
}

// Works in whole 8-bit steps and cuts off the fraction: 0.5 becomes 127, so the value comes back
// as 127 / 255, about 0.498. The lambda returns int, which selects the overload below.
HsvTriple ColorMath::RgbToHsv(float r, float g, float b) {
    // Clamped first, so that a channel outside 0..1 cannot leave the integer range.
    auto whole = [](float c) { return static_cast<int>(Mathf::Clamp01(c) * 255.0f); };
    return RgbToHsv(whole(r), whole(g), whole(b));
}

HsvTriple ColorMath::RgbToHsv(int r, int g, int b) {
    const double lo = std::min({r, g, b});
    const double hi = std::max({r, g, b});
    const double delta = hi - lo;
    HsvTriple hsv;
    hsv.saturation = hi == 0.0 ? 0.0 : delta / hi;
    hsv.value = hi / 255.0;
    // A grey or black has no hue and a delta of 0, so it must leave before the divisions.
    if (hsv.saturation == 0.0) return hsv;
    // x runs round the circle backwards, in sixths, and the final subtraction turns it forward.
    // Yellow (255, 255, 0): x = (0 - 255) / 255 = -1, then -60, then 300, so the hue is 60. Pure
    // green takes the last branch: 4, then 240, then 120.
    double x;
    if (hi == r) {
        x = (b - g) / delta;
    } else if (hi == b) {
        x = (g - r) / delta + 2.0;
    } else {
        x = (r - b) / delta + 4.0;
    }
    x *= 60.0;
    // Zero is lifted to 360 as well, so pure red ends at hue 0 and the result stays below 360.
    if (x <= 0.0) x += 360.0;
    hsv.hue = 360.0 - x;
    return hsv;
}

std::string HsvTriple::ToString() const {
    // The separator is a string_view, which need not end in a null character, so its length is
    // passed with %.*s.
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%.3f%.*s%.3f%.*s%.3f", hue, static_cast<int>(kTextSeparator.size()),
                  kTextSeparator.data(), saturation, static_cast<int>(kTextSeparator.size()), kTextSeparator.data(), value);
    return std::string(kTextPrefix) + numbers + std::string(kTextSuffix);
}

// Sets one channel from a 0..1 value, clamped, and recomputes the other form. An unknown channel
// changes nothing and raises nothing.
void PaintColorPicker::AssignChannel(int channel, float value) {
    const float v = Mathf::Clamp01(value);
    switch (static_cast<ColorChannel>(channel)) {
        case ColorChannel::Red: colour_.r = v; break;
        case ColorChannel::Green: colour_.g = v; break;
        case ColorChannel::Blue: colour_.b = v; break;
        case ColorChannel::Alpha: colour_.a = v; break;
        case ColorChannel::Hue: hue_ = v; break;
        case ColorChannel::Saturation: saturation_ = v; break;
        case ColorChannel::Value: value_ = v; break;
        default: return;
    }
    // Red, green, blue and alpha lie below kHueChannel. In the other branch the HSV fields are not
    // derived back from the colour, so saturation 0 makes a grey but keeps hue_, and raising the
    // saturation again returns to the same hue.
    if (channel < kHueChannel) {
        const HsvTriple hsv = ColorMath::RgbToHsv(colour_.r, colour_.g, colour_.b);
        hue_ = hsv.GetNormalizedHue();
        saturation_ = static_cast<float>(hsv.saturation);
        value_ = static_cast<float>(hsv.value);
    } else {
        colour_ = ColorMath::HsvToRgb(hue_ * 360.0f, saturation_, value_, colour_.a);
    }
    // Raised only after both forms are set, so a listener to either event can read the whole
    // picker.
    colourChanged_.Raise(colour_);
    hsvChanged_.Raise(hue_, saturation_, value_);
}

// Replaces the whole colour, alpha included, as given: unlike AssignChannel it does not clamp.
void PaintColorPicker::SetColor(Color colour) {
    colour_ = colour;
    const HsvTriple hsv = ColorMath::RgbToHsv(colour.r, colour.g, colour.b);
    hue_ = hsv.GetNormalizedHue();
    saturation_ = static_cast<float>(hsv.saturation);
    value_ = static_cast<float>(hsv.value);
    colourChanged_.Raise(colour_);
    hsvChanged_.Raise(hue_, saturation_, value_);
}

// Raises the event on every call, even for an unchanged value, and always with both axes.
// ColorSquareTexture relies on one callback per call to use up its flag.
void TwoAxisSlider::SetNormalizedX(float x) {
    x_ = Mathf::Clamp01(x);
    valueChanged_.Raise(x_, y_);
}

void TwoAxisSlider::SetNormalizedY(float y) {
    y_ = Mathf::Clamp01(y);
    valueChanged_.Raise(x_, y_);
}

void ColorSquareTexture::Awake() {
    slider = GetComponent<TwoAxisSlider>();
    image = GetComponent<RawImage>();
    Regenerate();
}

// Needs both ends: with only a picker or only a slider the square stays unconnected.
void ColorSquareTexture::OnEnable() {
    if (!picker || !slider) return;
    sliderToken_ = slider->GetOnValueChanged().Add([this](float x, float y) { OnSliderChanged(x, y); });
    pickerToken_ = picker->OnHsvChanged().Add([this](float h, float s, float v) { OnPickerHsvChanged(h, s, v); });
}

void ColorSquareTexture::OnDisable() {
    if (slider && sliderToken_) slider->GetOnValueChanged().Remove(sliderToken_);
    if (picker && pickerToken_) picker->OnHsvChanged().Remove(pickerToken_);
    sliderToken_ = pickerToken_ = 0;
}

// The texture was created by Regenerate, so it is destroyed here with its owner.
void ColorSquareTexture::OnDestroy() {
    if (image && image->texture) Object::DestroyImmediate(image->texture);
}

// The picture depends on the hue alone: column x has saturation x / 100 and row y value y / 100.
// The former texture is destroyed first, or each hue change would leave one behind.
void ColorSquareTexture::Regenerate() {
    const float hue = picker ? picker->GetHue() * 360.0f : 0.0f;
    if (image && image->texture) Object::DestroyImmediate(image->texture);
    Ref<Texture2D> texture = Object::Create<Texture2D>(kSize, kSize);
    std::vector<Color> column(kSize);
    for (int x = 0; x < kSize; ++x) {
        for (int y = 0; y < kSize; ++y) {
            // Through 8-bit colour, as the texture stores it.
            const Color32 c(ColorMath::HsvToRgb(hue, x / 100.0f, y / 100.0f, 1.0f));
            column[static_cast<size_t>(y)] = Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
        }
        texture->SetPixels(x, 0, 1, kSize, column);
    }
    texture->Apply();
    if (image) image->texture = texture;
}

void ColorSquareTexture::OnSliderChanged(float x, float y) {
    // This call is the echo of a value that OnPickerHsvChanged just set, so it only rearms the
    // flag.
    if (!acceptSliderChange) {
        acceptSliderChange = true;
        return;
    }
    if (picker) {
        // Both calls use the x and y passed in, because the first one moves the slider. If y went
        // from 0.2 to 0.7, assigning the saturation raises the HSV event with value still 0.2, and
        // the slider's y is set back to 0.2; the second call then brings picker and slider to 0.7.
        picker->AssignChannel(PaintColorPicker::kSaturationChannel, x);
        picker->AssignChannel(PaintColorPicker::kValueChannel, y);
    }
    acceptSliderChange = true;
}

void ColorSquareTexture::OnPickerHsvChanged(float h, float s, float v) {
    // Building the texture is the costly part, so it is done only for a new hue, not for each move
    // within the square.
    if (h != lastHue) {
        lastHue = h;
        Regenerate();
    }
    if (!slider) return;
    if (slider->GetNormalizedX() != s) {
        // Cleared again for each axis, as one callback uses it up. Without it, SetNormalizedX
        // would report the new x with the old y, and the old y would overwrite the picker's value.
        acceptSliderChange = false;
        slider->SetNormalizedX(s);
    }
    if (slider->GetNormalizedY() != v) {
        acceptSliderChange = false;
        slider->SetNormalizedY(v);
    }
}

// Subscribes for the life of the object, not just while enabled. Both events are taken; the
// channel decides on arrival which one matters.
void ColorChannelSlider::Awake() {
    slider = GetComponent<Slider>();
    if (picker) {
        colourToken_ = picker->OnColourChanged().Add([this](Color c) { OnPickerColor(c); });
        hsvToken_ = picker->OnHsvChanged().Add([this](float h, float s, float v) { OnPickerHsv(h, s, v); });
    }
    if (slider) sliderListener_ = slider->onValueChanged.AddListener(this, &ColorChannelSlider::OnSliderChanged);
}

void ColorChannelSlider::OnDestroy() {
    if (picker) {
        if (colourToken_) picker->OnColourChanged().Remove(colourToken_);
        if (hsvToken_) picker->OnHsvChanged().Remove(hsvToken_);
    }
    if (slider && sliderListener_) slider->onValueChanged.RemoveListener(sliderListener_);
    colourToken_ = hsvToken_ = 0;
    sliderListener_ = 0;
}

void ColorChannelSlider::FollowPicker(float normalized) {
    if (!slider) return;
    // The slider calls back only when its value changes; that callback sees the flag clear and
    // sets it again. When the value stays, no callback comes and the flag must not stay clear.
    listen = false;
    slider->SetNormalizedValue(normalized);
    listen = true;
}

void ColorChannelSlider::OnPickerColor(Color c) {
    switch (channel) {
        case ColorChannel::Red: FollowPicker(c.r); break;
        case ColorChannel::Green: FollowPicker(c.g); break;
        case ColorChannel::Blue: FollowPicker(c.b); break;
        case ColorChannel::Alpha: FollowPicker(c.a); break;
        default: break;
    }
}

void ColorChannelSlider::OnPickerHsv(float h, float s, float v) {
    switch (channel) {
        case ColorChannel::Hue: FollowPicker(h); break;
        case ColorChannel::Saturation: FollowPicker(s); break;
        case ColorChannel::Value: FollowPicker(v); break;
        default: break;
    }
}

void ColorChannelSlider::OnSliderChanged(float /*value*/) {
    if (!listen) {
        listen = true;
        return;
    }
    // Reads the normalized value instead of the argument, since the slider's own range need not be
    // 0..1 while AssignChannel expects that.
    if (picker && slider) picker->AssignChannel(channel, slider->normalizedValue());
    listen = true;
}

// The number of texels in a channel's strip; 0 for a number outside the enum, which Rebuild
// reports as an error.
int ColorChannelSliderImage::StepsOf(ColorChannel channel) {
    switch (channel) {
        case ColorChannel::Red:
        case ColorChannel::Green:
        case ColorChannel::Blue:
        case ColorChannel::Alpha: return 255;
        case ColorChannel::Hue: return 360;
        case ColorChannel::Saturation:
        case ColorChannel::Value: return 100;
    }
    return 0;
}

// The alpha strip is a plain grey ramp and the hue strip has full saturation and value, so neither
// depends on the current colour and neither needs a rebuild.
bool ColorChannelSliderImage::FollowsPicker() const {
    switch (channel) {
        case ColorChannel::Red:
        case ColorChannel::Green:
        case ColorChannel::Blue:
        case ColorChannel::Saturation:
        case ColorChannel::Value: return true;
        default: return false;
    }
}

// Builds the first strip for every channel; for alpha and hue no event does it later.
void ColorChannelSliderImage::Start() {
    image = GetComponent<RawImage>();
    Rebuild();
}

// Listens to both events, as the red, green and blue strips use the picker's colour and the other
// two its HSV values.
void ColorChannelSliderImage::OnEnable() {
    if (!picker || !Application::isPlaying()) return;
    colourToken_ = picker->OnColourChanged().Add([this](Color) {
        if (FollowsPicker()) Rebuild();
    });
    hsvToken_ = picker->OnHsvChanged().Add([this](float, float, float) {
        if (FollowsPicker()) Rebuild();
    });
}

void ColorChannelSliderImage::OnDisable() {
    if (!picker) return;
    if (colourToken_) picker->OnColourChanged().Remove(colourToken_);
    if (hsvToken_) picker->OnHsvChanged().Remove(hsvToken_);
    colourToken_ = hsvToken_ = 0;
}

void ColorChannelSliderImage::OnDestroy() {
    if (image && image->texture) Object::DestroyImmediate(image->texture);
}

Ref<RectTransform> ColorChannelSliderImage::GetRectTransform() const { return GetComponent<RectTransform>(); }

// Draws the strip for the current channel: each texel shows the colour that position would give,
// with the other channels as they are now. Without a picker the base is opaque black.
void ColorChannelSliderImage::Rebuild() {
    const int n = StepsOf(channel);
    if (n == 0) {
        Debug::LogError(kBadChannelError, this);
        return;
    }
    const Color32 current = picker ? Color32(picker->GetColour()) : Color32(0, 0, 0, 255);
    const float hue = picker ? picker->GetHue() * 360.0f : 0.0f;
    const float saturation = picker ? picker->GetSaturation() : 0.0f;
    const float value = picker ? picker->GetValue() : 0.0f;
    // Directions 0 and 1 lie flat, 2 and 3 stand upright; 1 and 3 run from the far end.
    const bool horizontal = direction == 0 || direction == 1;
    const bool reversed = direction == 1 || direction == 3;

    std::vector<Color32> texels(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        // k reaches 359 on the hue strip, so it is capped before narrowing. The strips that use
        // the byte have 255 texels and end at 254.
        const auto byte = static_cast<std::uint8_t>(std::min(k, 255));
        Color32 texel;
        switch (channel) {
            case ColorChannel::Red: texel = Color32(byte, current.g, current.b, 255); break;
            case ColorChannel::Green: texel = Color32(current.r, byte, current.b, 255); break;
            case ColorChannel::Blue: texel = Color32(current.r, current.g, byte, 255); break;
            case ColorChannel::Alpha: texel = Color32(byte, byte, byte, 255); break;
            case ColorChannel::Hue: texel = Color32(ColorMath::HsvToRgb(static_cast<float>(k), 1.0f, 1.0f, 1.0f)); break;
            case ColorChannel::Saturation:
                texel = Color32(ColorMath::HsvToRgb(hue, static_cast<float>(k) / n, value, 1.0f));
                break;
            case ColorChannel::Value:
                texel = Color32(ColorMath::HsvToRgb(hue, saturation, static_cast<float>(k) / n, 1.0f));
                break;
        }
        // Reversed with 100 texels, k = 0 goes to index 99 and k = 99 to index 0.
        texels[static_cast<size_t>(reversed ? n - 1 - k : k)] = texel;
    }
    Ref<Texture2D> texture = horizontal ? Object::Create<Texture2D>(n, 1, TextureFormat::RGBA32, true)
                                        : Object::Create<Texture2D>(1, n, TextureFormat::RGBA32, true);
    texture->SetPixels32(texels);
    texture->Apply();
    if (!image) {
        // Nowhere to show it: the strip is not kept.
        Object::DestroyImmediate(texture);
        return;
    }
    // Each rebuild makes a new texture, so the one being replaced has to be destroyed.
    if (image->texture) Object::DestroyImmediate(image->texture);
    image->texture = texture;
    image->uvRect = horizontal ? Rect(0.0f, 0.0f, 1.0f, 2.0f) : Rect(0.0f, 0.0f, 2.0f, 1.0f);
}

// Connects the text field and the picker both ways while enabled. The text is sent on when editing
// ends, not with each key, so half-typed codes are not parsed.
void HexColorField::OnEnable() {
    input = GetComponent<InputField>();
    if (input) endEditListener_ = input->onEndEdit.AddListener([this](std::string text) { OnEndEdit(text); });
    if (picker) colourToken_ = picker->OnColourChanged().Add([this](Color c) { OnPickerColor(c); });
}

void HexColorField::OnDisable() {
    if (input && endEditListener_) input->onEndEdit.RemoveListener(endEditListener_);
    if (picker && colourToken_) picker->OnColourChanged().Remove(colourToken_);
    endEditListener_ = 0;
    colourToken_ = 0;
}

void HexColorField::OnPickerColor(Color c) {
    if (input) input->SetText(ToHex(Color32(c)));
}

// Two upper-case digits per channel, without the prefix. The buffer fits the longer form exactly:
// 8 digits and the terminator.
std::string HexColorField::ToHex(Color32 c) const {
    char digits[9];
    if (includeAlpha) {
        std::snprintf(digits, sizeof digits, "%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
    } else {
        std::snprintf(digits, sizeof digits, "%02X%02X%02X", c.r, c.g, c.b);
    }
    return digits;
}

namespace {

// Returns -1 for a character that is no hex digit, which TryParseHex uses as its test.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Accepts 3, 4, 6 or 8 digits after at most one prefix character; alpha is 255 when the text has
// none. On failure the result is all zeros.
bool HexColorField::TryParseHex(std::string_view text, Color32& result) {
    result = Color32(0, 0, 0, 0);
    const size_t p = !text.empty() && text.front() == kPrefix ? 1 : 0;
    const std::string_view digits = text.substr(p);
    const size_t length = digits.size();
    if (length != 3 && length != 4 && length != 6 && length != 8) return false;
    // Must come before the lambdas below, which would compute with the -1 of a bad digit.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return HexDigit(c) >= 0; })) return false;

    // Two digits make one byte: "8F" is 8 * 16 + 15 = 143. A single digit counts twice, which is
    // times 17: "A" is 10 * 17 = 170, the same as "AA".
    auto pair = [&](size_t i) { return static_cast<std::uint8_t>(HexDigit(digits[i]) * 16 + HexDigit(digits[i + 1])); };
    auto doubled = [&](size_t i) { return static_cast<std::uint8_t>(HexDigit(digits[i]) * 17); };
    if (length == 8) {
        result = Color32(pair(0), pair(2), pair(4), pair(6));
    } else if (length == 6) {
        result = Color32(pair(0), pair(2), pair(4), 255);
    } else if (length == 4) {
        result = Color32(doubled(0), doubled(1), doubled(2), doubled(3));
    } else {
        result = Color32(doubled(0), doubled(1), doubled(2), 255);
    }
    return true;
}

// Text that does not parse leaves the picker alone and logs a line. A valid one comes back through
// OnPickerColor in full form: "abc" is rewritten as "AABBCC", with "FF" added when alpha is shown.
void HexColorField::OnEndEdit(const std::string& text) {
    Color32 parsed;
    if (!TryParseHex(text, parsed)) {
        Debug::Log(kInvalidTextLine, this);
        return;
    }
    if (picker) picker->SetColor(Color(parsed));
}

ENGINE_REFLECT_DEFINE(ColorChannel, "ColorChannel", Enumerator("Red", ColorChannel::Red), Enumerator("Green", ColorChannel::Green),
                      Enumerator("Blue", ColorChannel::Blue), Enumerator("Alpha", ColorChannel::Alpha),
                      Enumerator("Hue", ColorChannel::Hue), Enumerator("Saturation", ColorChannel::Saturation),
                      Enumerator("Value", ColorChannel::Value));
ENGINE_REFLECT_DEFINE(PaintColorPicker, "PaintColorPicker", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(TwoAxisSlider, "TwoAxisSlider", Base<MonoBehaviour>());
// Awake overwrites slider and image with the components of its own object, so only the picker
// reference set here lasts.
ENGINE_REFLECT_DEFINE(ColorSquareTexture, "ColorSquareTexture", Base<MonoBehaviour>(),
                      Field("picker", &ColorSquareTexture::picker), Field("slider", &ColorSquareTexture::slider),
                      Field("image", &ColorSquareTexture::image));
ENGINE_REFLECT_DEFINE(ColorChannelSlider, "ColorChannelSlider", Base<MonoBehaviour>(), Field("picker", &ColorChannelSlider::picker),
                      Field("channel", &ColorChannelSlider::channel), Field("listen", &ColorChannelSlider::listen));
ENGINE_REFLECT_DEFINE(ColorChannelSliderImage, "ColorChannelSliderImage", Base<MonoBehaviour>(),
                      Field("picker", &ColorChannelSliderImage::picker), Field("channel", &ColorChannelSliderImage::channel),
                      Field("direction", &ColorChannelSliderImage::direction));
ENGINE_REFLECT_DEFINE(HexColorField, "HexColorField", Base<MonoBehaviour>(), Field("picker", &HexColorField::picker),
                      Field("includeAlpha", &HexColorField::includeAlpha));

}  // namespace longhaul
