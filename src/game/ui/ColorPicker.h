#pragma once
// The paint colour picker: hue, saturation and value with their colour, the two-axis slider of
// its saturation/value field, and that field's texture (ColorSquareTexture): saturation grows to
// the right, value upward, at the picker's hue.
#include "game/Platform.h"
#include "platform/core/Event.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class RawImage;
}  // namespace engine

namespace longhaul {

namespace ColorMath {
// Hue in degrees (wrapped into 0..360), saturation and value clamped to 0..1.
Color HsvToRgb(float hue, float saturation, float value, float alpha);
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
    // Channel 4 hue, 5 saturation, 6 value, each 0..1; any other channel changes nothing. The
    // colour is recomputed and both events fire.
    void AssignChannel(int channel, float value);

    Event<Color>& OnColourChanged() { return colourChanged_; }
    Event<float, float, float>& OnHsvChanged() { return hsvChanged_; }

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

ENGINE_REFLECT_DECLARE(PaintColorPicker);
ENGINE_REFLECT_DECLARE(TwoAxisSlider);
ENGINE_REFLECT_DECLARE(ColorSquareTexture);

}  // namespace longhaul
