#include "game/ui/ColorPicker.h"

#include <cmath>
#include <vector>

#include "platform/assets/Texture2D.h"
#include "platform/reflect/EngineObjects.h"
#include "platform/ui/Toggle.h"

namespace longhaul {

Color ColorMath::HsvToRgb(float hue, float saturation, float value, float alpha) {
    float h = std::fmod(hue, 360.0f);
    if (h < 0.0f) h += 360.0f;
    const float s = Mathf::Clamp01(saturation);
    const float v = Mathf::Clamp01(value);
    const float c = v * s;
    const float sector = h / 60.0f;
    const float x = c * (1.0f - std::fabs(std::fmod(sector, 2.0f) - 1.0f));
    float r = 0.0f, g = 0.0f, b = 0.0f;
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

void PaintColorPicker::AssignChannel(int channel, float value) {
    const float v = Mathf::Clamp01(value);
    switch (channel) {
        case kHueChannel: hue_ = v; break;
        case kSaturationChannel: saturation_ = v; break;
        case kValueChannel: value_ = v; break;
        default: return;
    }
    colour_ = ColorMath::HsvToRgb(hue_ * 360.0f, saturation_, value_, colour_.a);
    colourChanged_.Raise(colour_);
    hsvChanged_.Raise(hue_, saturation_, value_);
}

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

void ColorSquareTexture::OnDestroy() {
    if (image && image->texture) Object::DestroyImmediate(image->texture);
}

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
    if (!acceptSliderChange) {
        acceptSliderChange = true;
        return;
    }
    if (picker) {
        picker->AssignChannel(PaintColorPicker::kSaturationChannel, x);
        picker->AssignChannel(PaintColorPicker::kValueChannel, y);
    }
    acceptSliderChange = true;
}

void ColorSquareTexture::OnPickerHsvChanged(float h, float s, float v) {
    if (h != lastHue) {
        lastHue = h;
        Regenerate();
    }
    if (!slider) return;
    if (slider->GetNormalizedX() != s) {
        acceptSliderChange = false;
        slider->SetNormalizedX(s);
    }
    if (slider->GetNormalizedY() != v) {
        acceptSliderChange = false;
        slider->SetNormalizedY(v);
    }
}

ENGINE_REFLECT_DEFINE(PaintColorPicker, "PaintColorPicker", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(TwoAxisSlider, "TwoAxisSlider", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(ColorSquareTexture, "ColorSquareTexture", Base<MonoBehaviour>(),
                      Field("picker", &ColorSquareTexture::picker), Field("slider", &ColorSquareTexture::slider),
                      Field("image", &ColorSquareTexture::image));

}  // namespace longhaul
