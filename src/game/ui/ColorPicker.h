#pragma once
// The paint colour picker: hue, saturation and value with their colour, the two-axis slider of
// its saturation/value field, and that field's texture (ColorSquareTexture): saturation grows to
// the right, value upward, at the picker's hue. Beside them the pieces that attach to the picker:
// a slider per channel (ColorChannelSlider), the strip under it (ColorChannelSliderImage) and the
// hexadecimal text field (HexColorField).
#include <cstdint>
#include <string>
#include <string_view>

#include "game/Platform.h"
#include "platform/core/Event.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class InputField;
class RawImage;
class RectTransform;
class Slider;
}  // namespace engine

namespace longhaul {

// The picker's channels; every channel value exchanged with the picker is a fraction 0..1 (hue
// too: degrees / 360).
enum class ColorChannel : int { Red = 0, Green = 1, Blue = 2, Alpha = 3, Hue = 4, Saturation = 5, Value = 6 };

// Hue in degrees (0 to 360), saturation and value 0..1.
struct HsvTriple {
    static constexpr std::string_view kTextPrefix = "HSV(";
    static constexpr std::string_view kTextSeparator = ", ";
    static constexpr std::string_view kTextSuffix = ")";

    double hue = 0.0;
    double saturation = 0.0;
    double value = 0.0;

    float GetNormalizedHue() const { return static_cast<float>(hue / 360.0); }
    void SetNormalizedHue(float x) { hue = static_cast<double>(x) * 360.0; }
    double GetSaturation() const { return saturation; }
    void SetSaturation(double s) { saturation = s; }
    double GetValue() const { return value; }
    void SetValue(double v) { value = v; }
    // "HSV(h, s, v)", each number with three decimals.
    std::string ToString() const;
};

namespace ColorMath {
// Hue in degrees (wrapped into 0..360, so 360 counts as 0), saturation and value clamped to 0..1.
Color HsvToRgb(float hue, float saturation, float value, float alpha);
// Each channel (0..1) times 255, truncated; hue in [0, 360): red 0, yellow 60, green 120.
HsvTriple RgbToHsv(float r, float g, float b);
// The same from whole channels 0..255.
HsvTriple RgbToHsv(int r, int g, int b);
}  // namespace ColorMath

class PaintColorPicker : public MonoBehaviour {
public:
    static constexpr int kHueChannel = 4;
    static constexpr int kSaturationChannel = 5;
    static constexpr int kValueChannel = 6;

    float GetHue() const { return hue_; }
    float GetSaturation() const { return saturation_; }
    float GetValue() const { return value_; }
    Color GetColour() const { return colour_; }
    Color GetColor() const { return colour_; }
    // Channels 0 to 3 set red, green, blue or alpha and recompute hue, saturation and value from
    // the colour; 4 hue, 5 saturation, 6 value recompute the colour. Values are clamped to 0..1;
    // any other channel changes nothing. Both events fire.
    void AssignChannel(int channel, float value);
    void AssignChannel(ColorChannel channel, float value) { AssignChannel(static_cast<int>(channel), value); }
    // Takes the colour as it is, recomputes hue, saturation and value from it; both events fire.
    void SetColor(Color colour);

    Event<Color>& OnColourChanged() { return colourChanged_; }
    Event<float, float, float>& OnHsvChanged() { return hsvChanged_; }
    // Second names of the two events.
    Event<Color>& OnColorChanged() { return colourChanged_; }

private:
    float hue_ = 0.0f;
    float saturation_ = 1.0f;
    float value_ = 1.0f;
    Color colour_ = ColorMath::HsvToRgb(0.0f, 1.0f, 1.0f, 1.0f);
    Event<Color> colourChanged_;
    Event<float, float, float> hsvChanged_;
};

// A slider over two axes, each normalised 0..1; setting a value raises the value-changed event.
class TwoAxisSlider : public MonoBehaviour {
public:
    float GetNormalizedX() const { return x_; }
    float GetNormalizedY() const { return y_; }
    void SetNormalizedX(float x);
    void SetNormalizedY(float y);
    Event<float, float>& GetOnValueChanged() { return valueChanged_; }

private:
    float x_ = 0.0f;
    float y_ = 0.0f;
    Event<float, float> valueChanged_;
};

class ColorSquareTexture : public MonoBehaviour {
public:
    static constexpr int kSize = 100;

    Ref<PaintColorPicker> picker;
    Ref<TwoAxisSlider> slider;
    Ref<RawImage> image;
    float lastHue = -1.0f;
    bool acceptSliderChange = true;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void Regenerate();
    void OnSliderChanged(float x, float y);
    void OnPickerHsvChanged(float h, float s, float v);

private:
    int sliderToken_ = 0;
    int pickerToken_ = 0;
};

// A slider bound to one channel of the picker: it follows the picker and writes back to it. A
// picker notification that moves the slider clears `listen`, so the slider's own change callback
// is not sent back; one that leaves the slider's value as it was keeps the flag set, so the next
// drag of that slider still reaches the picker.
class ColorChannelSlider : public MonoBehaviour {
public:
    Ref<PaintColorPicker> picker;
    ColorChannel channel = ColorChannel::Red;
    Ref<Slider> slider;  // own Slider, fetched at Awake
    bool listen = true;

    void Awake() override;
    void OnDestroy() override;

    void OnPickerColor(Color c);
    void OnPickerHsv(float h, float s, float v);
    void OnSliderChanged(float value);

private:
    // Moves the slider to a picker value without sending the change back.
    void FollowPicker(float normalized);
    int colourToken_ = 0;
    int hsvToken_ = 0;
    std::uint64_t sliderListener_ = 0;
};

// The strip under a channel slider: the colours the slider would produce at the picker's
// current colour. Channels 0 to 3 take 255 texels, hue 360, saturation and value 100; the strip
// is horizontal for directions 0 and 1, vertical for 2 and 3, reversed for 1 and 3.
class ColorChannelSliderImage : public MonoBehaviour {
public:
    static constexpr std::string_view kBadChannelError = "ColorChannelSliderImage: channel outside 0..6, no strip built";

    Ref<PaintColorPicker> picker;
    ColorChannel channel = ColorChannel::Red;
    int direction = 0;
    Ref<RawImage> image;  // own RawImage, fetched at Start

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // A new strip texture (the old one destroyed at once); a channel outside 0..6 logs one error
    // and builds nothing.
    void Rebuild();
    // Texels of the channel's strip; 0 for a channel outside 0..6.
    static int StepsOf(ColorChannel channel);
    Ref<RectTransform> GetRectTransform() const;

private:
    // Only the strips that depend on the current colour follow the picker.
    bool FollowsPicker() const;
    int colourToken_ = 0;
    int hsvToken_ = 0;
};

// A text field showing the picker's colour as hexadecimal digits and taking typed ones back.
// Accepted: an optional '#' and 3, 4, 6 or 8 hexadecimal digits (RGB, RGBA, RRGGBB, RRGGBBAA).
class HexColorField : public MonoBehaviour {
public:
    static constexpr char kPrefix = '#';
    static constexpr std::string_view kInvalidTextLine = "HexColorField: not a hexadecimal colour, picker left unchanged";

    Ref<PaintColorPicker> picker;
    bool includeAlpha = false;
    Ref<InputField> input;  // own InputField, fetched at OnEnable

    void OnEnable() override;
    void OnDisable() override;

    void OnPickerColor(Color c);
    void OnEndEdit(const std::string& text);
    // Two upper-case digits per channel, red first; alpha only with includeAlpha.
    std::string ToHex(Color32 c) const;
    // False, with (0, 0, 0, 0), when the text is not of an accepted form.
    static bool TryParseHex(std::string_view text, Color32& result);

private:
    int colourToken_ = 0;
    std::uint64_t endEditListener_ = 0;
};

ENGINE_REFLECT_DECLARE(ColorChannel);
ENGINE_REFLECT_DECLARE(PaintColorPicker);
ENGINE_REFLECT_DECLARE(TwoAxisSlider);
ENGINE_REFLECT_DECLARE(ColorSquareTexture);
ENGINE_REFLECT_DECLARE(ColorChannelSlider);
ENGINE_REFLECT_DECLARE(ColorChannelSliderImage);
ENGINE_REFLECT_DECLARE(HexColorField);

}  // namespace longhaul
