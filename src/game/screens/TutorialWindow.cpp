#include "game/screens/TutorialWindow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/core/SceneSingleton.h"
#include "game/ui/TutorialManager.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace longhaul {

namespace {

// The colour as 8-bit channels: each clamped to 0..1, times 255, truncated.
Color ToBytes(const Color& c) {
    auto byte = [](float v) { return std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

}  // namespace

Ref<TutorialWindow> TutorialWindow::GetInstance() { return FindCachedByType(StaticInstanceSlot<TutorialWindow>()); }

Ref<Canvas> TutorialWindow::RootCanvas() const {
    Ref<Canvas> found;
    for (Ref<Transform> t = transform(); t; t = t->parent()) {
        if (Ref<Canvas> canvas = t->gameObject()->GetComponent<Canvas>()) found = canvas;
    }
    return found;
}

float TutorialWindow::LayoutScale() const {
    const Ref<Canvas> canvas = RootCanvas();
    const float reference = canvas ? canvas->scaler.referenceResolution.y : CanvasScaleSetting{}.referenceResolution.y;
    return reference > 0.0f ? TutorialManager::GetUsableScreenSize().y / reference : 1.0f;
}

void TutorialWindow::Show(const Ref<TutorialData>& page) {
    if (!page) return;
    currentPage = page;
    if (text) {
        text->text = page->text;
        if (page->textAlignment >= 0 && page->textAlignment <= static_cast<int>(TextAnchor::LowerRight))
            text->alignment = static_cast<TextAnchor>(page->textAlignment);
    }
    // k: reference pixels to screen pixels; s: screen pixels per canvas pixel.
    const float k = LayoutScale();
    const Ref<Canvas> canvas = RootCanvas();
    const float s = canvas ? canvas->scaleFactor() : 1.0f;
    PlacePopup(*page, k, s);
    OutlineAreas(*page, k, s);
    PopupObject()->SetActive(true);
    transform()->SetAsLastSibling();
}

void TutorialWindow::PlacePopup(const TutorialData& page, float k, float s) {
    Ref<RectTransform> rect = PopupObject()->GetComponent<RectTransform>();
    if (!rect || s <= 0.0f) return;
    const Rect safe = TutorialManager::GetSafeAreaRect();
    const Vector2 p = page.GetPopupPosition();
    rect->SetAnchoredPosition({(p.x + k * page.popupOffsetX - safe.x) / s, (p.y + k * page.popupOffsetY) / s});
    rect->SetSizeDelta(page.popupSize() * k / s);
}

void TutorialWindow::OutlineAreas(const TutorialData& page, float k, float s) {
    HideLines();
    if (s <= 0.0f) return;
    for (size_t i = 0; i < page.markedAreas.size(); ++i) {
        const TutorialMarkedArea* area = page.markedAreas[i].get();
        if (!area) continue;
        if (i >= lines.size()) lines.resize(i + 1);
        Ref<ScreenLine>& line = lines[i];
        if (!line) line = ScreenLine::Create(std::string(kLinePrefix) + std::to_string(i), gameObject(), 0.0f, ScreenLine::Joins::Weld);
        line->lineWidth = k * lineWidth / s;
        const bool textured = area->style == 1;
        line->texture = textured ? Ref<Object>(lineTexture) : Ref<Object>();
        line->textureScale = 1.0f;
        // Corners in screen pixels, written in canvas pixels.
        const Vector2 c1 = area->GetStartPoint() + k * area->minOffset();
        const Vector2 c2 = area->GetEndPoint() + k * area->maxOffset();
        line->points.clear();
        ScreenLine::MakeRoundedRect(line->points, c1 / s, c2 / s, kCornerRadius, kCornerSegments, 0);
        line->color = ToBytes(area->color);
        line->active = true;
        line->Draw();
    }
}

void TutorialWindow::HideLines() {
    for (const Ref<ScreenLine>& line : lines)
        if (line) line->active = false;
}

void TutorialWindow::OnContinue() {
    const std::string next = currentPage ? currentPage->nextPageId : std::string();
    Close();
    if (!next.empty()) TutorialManager::ShowTutorial(next);
}

void TutorialWindow::Close() {
    currentPage = nullptr;
    HideLines();
    if (popup) popup->SetActive(false);
}

ENGINE_REFLECT_DEFINE(TutorialWindow, "TutorialWindow", Base<MonoBehaviour>(), Field("popup", &TutorialWindow::popup),
                      Field("text", &TutorialWindow::text), Field("lineWidth", &TutorialWindow::lineWidth),
                      Field("lineTexture", &TutorialWindow::lineTexture));

}  // namespace longhaul
