/*
 * Shows one tutorial page at a time: text, picture, popup position, outlined screen areas and an
 * optional pause. Show sets all of these up from the page data, and Advance either moves on to the
 * page's follow-up or closes the window. Outlines and masks are pooled by area index and reused
 * between pages, so HideLines switches them off rather than destroying them. Positions come in
 * screen pixels and are divided by the canvas scale before use. The pause works through the global
 * time scale, which Close sets back to 1 unless the game holds its own pause.
 */
#include "game/screens/TutorialWindow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/core/GamePause.h"
#include "game/core/SceneSingleton.h"
#include "game/ui/TutorialManager.h"
#include "platform/assets/Resources.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace longhaul {

namespace {

// The colour as 8-bit channels: each clamped to 0..1, times 255, truncated.
Color ToBytes(const Color& c) {
    // 0.5 becomes 127.5, is cut to 127 and returns as 127 / 255, about 0.498.
    auto byte = [](float v) { return std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

}  // namespace

Ref<TutorialWindow> TutorialWindow::GetInstance() { return FindCachedByType(StaticInstanceSlot<TutorialWindow>()); }

Ref<Canvas> TutorialWindow::RootCanvas() const {
    Ref<Canvas> found;
    // Does not stop at the first canvas: each hit replaces the one before, so the outermost canvas
    // wins.
    for (Ref<Transform> t = transform(); t; t = t->parent()) {
        if (Ref<Canvas> canvas = t->gameObject()->GetComponent<Canvas>()) found = canvas;
    }
    return found;
}

float TutorialWindow::LayoutScale() const {
    const Ref<Canvas> canvas = RootCanvas();
    const float reference = canvas ? canvas->scaler.referenceResolution.y : CanvasScaleSetting{}.referenceResolution.y;
    // A usable height of 1080 against a reference height of 720 gives 1.5; a reference of zero or
    // less gives 1 instead of a division by zero.
    return reference > 0.0f ? TutorialManager::GetUsableScreenSize().y / reference : 1.0f;
}

void TutorialWindow::Show(const Ref<TutorialData>& page) {
    if (!page) return;
    SetupImage(*page);
    currentPage = page;
    if (text) {
        text->text = page->text;
        // A value outside the TextAnchor range keeps the alignment the text already has.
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
    ApplyPause(*page);
    if (const CareerState* career = CareerContext::Get()) {
        // The trailer is a body of its own, so it is slowed separately from the truck.
        if (career->trailer) LimitBodySpeed(career->trailer, *page);
        if (career->truckObject) LimitBodySpeed(career->truckObject, *page);
    }
}

void TutorialWindow::SetupImage(const TutorialData& page) {
    if (!pageImage) return;
    // A page with neither a sprite nor a path hides the picture, so the one from the page before
    // does not stay. When both are given the sprite wins and nothing is loaded.
    if (!page.image && page.imagePath().empty()) {
        pageImage->SetEnabled(false);
        return;
    }
    if (page.image)
        pageImage->sprite = page.image;
    else if (isActiveAndEnabled())
        StartCoroutine(LoadImageAsync(page.imagePath()));
    pageImage->SetEnabled(true);
    if (Ref<RectTransform> rect = pageImage->gameObject()->GetComponent<RectTransform>())
        rect->SetAnchoredPosition(page.imagePosition());
    pageImage->transform()->SetLocalScale({page.imageScale.x, page.imageScale.y, 0.0f});
}

// The path is taken by value because the routine goes on after the caller's string may be gone.
IEnumerator TutorialWindow::LoadImageAsync(std::string path) {
    // One load at a time; a later request while one runs is dropped.
    if (isLoadingImage || path.empty()) co_return;
    isLoadingImage = true;
    co_yield WaitForEndOfFrame{};
    // A plain picture file stands for a sprite over the whole texture.
    Ref<Sprite> sprite = Resources::Load<Sprite>(path);
    if (!sprite) {
        if (Ref<Texture2D> picture = Resources::Load<Texture2D>(path))
            sprite = Sprite::Create(picture, Rect(0, 0, static_cast<float>(picture->width()), static_cast<float>(picture->height())),
                                    {0.5f, 0.5f});
    }
    if (sprite) {
        if (pageImage) {
            pageImage->sprite = sprite;
            pageImage->SetEnabled(true);
        }
    }
    // Reached whether or not a picture was found, so a missing file does not block later loads.
    isLoadingImage = false;
}

void TutorialWindow::ApplyPause(const TutorialData& page) {
    // A delay still pending from the page before belongs to that page.
    StopPendingPause();
    // A page that does not pause leaves the time scale alone; it does not resume a game stopped by
    // an earlier page.
    if (!page.pauseGame) return;
    // The delay needs a coroutine, which an inactive window cannot run; in that case the pause
    // comes at once.
    if (page.pauseDelay > 0.0f && isActiveAndEnabled())
        pendingPause_ = StartCoroutine(PauseAfter(page.pauseDelay));
    else
        Time::SetTimeScale(0.0f);
}

IEnumerator TutorialWindow::PauseAfter(float seconds) {
    co_yield WaitForSeconds(seconds);
    // Cleared first, so StopPendingPause does not try to stop a routine that has done its work.
    pendingPause_ = Coroutine();
    Time::SetTimeScale(0.0f);
}

void TutorialWindow::StopPendingPause() {
    if (pendingPause_) StopCoroutine(pendingPause_);
    pendingPause_ = Coroutine();
}

void TutorialWindow::LimitBodySpeed(const Ref<GameObject>& object, const TutorialData& page) {
    Ref<Rigidbody> body = object ? object->GetComponent<Rigidbody>() : Ref<Rigidbody>();
    if (!body) return;
    // One cap serves both linear and angular speed. A velocity of (30, 0, 40) has length 50; a cap
    // of 10 makes it (6, 0, 8), with the direction kept. Slower bodies are not touched.
    const float cap = page.maxBodySpeed();
    const Vector3 velocity = body->velocity();
    if (velocity.magnitude() > cap) body->SetVelocity(velocity.normalized() * cap);
    const Vector3 spin = body->angularVelocity();
    if (spin.magnitude() > cap) body->SetAngularVelocity(spin.normalized() * cap);
}

void TutorialWindow::PlacePopup(const TutorialData& page, float k, float s) {
    Ref<RectTransform> rect = PopupObject()->GetComponent<RectTransform>();
    if (!rect || s <= 0.0f) return;
    const Rect safe = TutorialManager::GetSafeAreaRect();
    const Vector2 p = page.GetPopupPosition();
    // Offsets are in reference pixels, so k scales them; s then turns screen pixels into canvas
    // pixels. With a position of 300, an offset of 20, k 1.5, a safe-area left edge of 60 and s 2,
    // x is (300 + 30 - 60) / 2 = 135.
    rect->SetAnchoredPosition({(p.x + k * page.popupOffsetX - safe.x) / s, (p.y + k * page.popupOffsetY) / s});
    rect->SetSizeDelta(page.popupSize() * k / s);
}

void TutorialWindow::OutlineAreas(const TutorialData& page, float k, float s) {
    // Comes first, so a page with fewer areas than the last does not keep the extra outlines.
    HideLines();
    if (s <= 0.0f) return;
    for (size_t i = 0; i < page.markedAreas.size(); ++i) {
        const TutorialMarkedArea* area = page.markedAreas[i].get();
        if (!area) continue;
        // Line i belongs to area i. A null area is skipped and may leave an empty entry here,
        // which is why other loops test each line.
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
        // A reused line still holds the outline of an earlier page.
        line->points.clear();
        ScreenLine::MakeRoundedRect(line->points, c1 / s, c2 / s, kCornerRadius, kCornerSegments, 0);
        // Must follow the new points, since the mask is filled from this line's outline.
        UpdateMask(i);
        line->color = ToBytes(area->color);
        line->active = true;
        line->Draw();
    }
}

void TutorialWindow::HideLines() {
    for (const Ref<ScreenLine>& line : lines)
        if (line) line->active = false;
    for (const TutorialMaskQuad& quad : maskQuads)
        if (quad.quadObject) quad.quadObject->SetActive(false);
}

void TutorialWindow::AddMaskQuad() {
    TutorialMaskQuad quad = TutorialMaskQuad::Create();
    quad.Place(*this);
    maskQuads.push_back(std::move(quad));
}

void TutorialWindow::UpdateMask(size_t i) {
    while (maskQuads.size() <= i) AddMaskQuad();
    // Taken after the pool has grown, because adding quads can move the existing ones and break a
    // reference.
    TutorialMaskQuad& quad = maskQuads[i];
    // A mask whose object went away with a scene change is made again.
    if (!quad.quadObject || !quad.rect || !quad.renderer) quad = TutorialMaskQuad::Create();
    quad.Place(*this);
    // HideLines may have switched this quad off for an earlier page.
    quad.quadObject->SetActive(true);
    const Ref<ScreenLine>& line = lines[i];
    quad.SetMesh(*this, line ? line->points : std::vector<Vector2>{}, maskMaterial);
}

// The new object has no parent yet; Place has to attach it to the window before it is used.
TutorialMaskQuad TutorialMaskQuad::Create() {
    TutorialMaskQuad quad;
    quad.quadObject = GameObject::Create(std::string(kObjectName));
    quad.rect = quad.quadObject->AddComponent<RectTransform>();
    quad.renderer = quad.quadObject->AddComponent<CanvasRenderer>();
    return quad;
}

// Run on every mask update, not just after creation, so a reused quad returns to the same layer,
// origin and order.
void TutorialMaskQuad::Place(TutorialWindow& window) {
    quadObject->transform()->SetParent(window.transform(), false);
    quadObject->SetLayer(window.gameObject()->layer());
    rect->SetOffsetMin({0.0f, 0.0f});
    rect->SetOffsetMax({0.0f, 0.0f});
    // Anchors, pivot and position all at zero put the quad's origin in the parent's lower left
    // corner, with no scaling of its own, so mesh points need no further conversion.
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({0.0f, 0.0f});
    rect->SetPivot({0.0f, 0.0f});
    rect->SetAnchoredPosition({0.0f, 0.0f});
    rect->transform()->SetLocalScale({1.0f, 1.0f, 1.0f});
    // First among the siblings, so the mask is drawn behind the window's other children.
    rect->transform()->SetAsFirstSibling();
}

void TutorialMaskQuad::SetMesh(const TutorialWindow& window, const std::vector<Vector2>& points, const Ref<Material>& material) {
    // The quad owns its mesh: each update builds a new one, and the old one would otherwise pile
    // up.
    if (mesh) Object::Destroy(mesh);
    mesh = ScreenLine::MakeFillMesh(points, window.transform()->position().z);
    renderer->Clear();
    renderer->SetMesh(mesh);
    renderer->SetMaterial(material, nullptr);
    renderer->DisableRectClipping();
    renderer->SetColor(Color::white);
}

void TutorialWindow::OnContinue() {
    // After Close there is no page, so a late press does nothing.
    if (!currentPage) return;
    TutorialManager::GetUsableScreenSize();
    Advance();
}

void TutorialWindow::Advance() {
    // A copy, because showing the follow-up replaces currentPage, and the page holding the id may
    // go with it.
    const std::string next = currentPage ? currentPage->nextPageId : std::string();
    if (next.empty()) {
        Close();
        return;
    }
    // The follow-up keeps the game as this page left it (paused or not).
    HideLines();
    // If the follow-up cannot be shown, closing lifts the pause; otherwise the player would be
    // stuck on a finished page.
    if (!TutorialManager::ShowTutorial(next)) Close();
}

void TutorialWindow::Close() {
    // Stopped first, or a delayed pause could freeze the game after the window has gone.
    StopPendingPause();
    currentPage = nullptr;
    HideLines();
    if (popup) popup->SetActive(false);
    // A pause held by the game itself outlasts the tutorial.
    if (!GamePause::IsHeldByGame()) Time::SetTimeScale(1.0f);
}

// The current page, the lines and the masks are not listed: they are run-time state, rebuilt by
// Show.
ENGINE_REFLECT_DEFINE(TutorialWindow, "TutorialWindow", Base<TutorialPageView>(), Field("popup", &TutorialWindow::popup),
                      Field("text", &TutorialWindow::text), Field("pageImage", &TutorialWindow::pageImage), Field("lineWidth", &TutorialWindow::lineWidth),
                      Field("lineTexture", &TutorialWindow::lineTexture), Field("maskMaterial", &TutorialWindow::maskMaterial));

}  // namespace longhaul
