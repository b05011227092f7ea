/*
 * Turns the screen fractions stored in tutorial pages into pixels and registers the page fields
 * for reflection. Both kinds of position ask TutorialManager for the screen at each call and keep
 * nothing here.
 */
#include "game/ui/TutorialData.h"

#include "game/ui/TutorialManager.h"

namespace longhaul {

// The safe area's origin is added because the area need not start at the screen's corner: with x
// 100, width 1000 and fromX 0.25 the result is 350. The from offsets are not included.
Vector2 TutorialMarkedArea::GetStartPoint() const {
    const Rect safe = TutorialManager::GetSafeAreaRect();
    return {safe.x + fromX * safe.width, safe.y + fromY * safe.height};
}

// Corners are neither sorted nor clamped, so the end point may lie before the start point on
// either axis.
Vector2 TutorialMarkedArea::GetEndPoint() const {
    const Rect safe = TutorialManager::GetSafeAreaRect();
    return {safe.x + toX * safe.width, safe.y + toY * safe.height};
}

// No origin is added, since the size covers the screen from 0. On 1366 by 768, popupX 0.5 and
// popupY 0.25 give (683, 192). The popup offsets are not included.
Vector2 TutorialData::GetPopupPosition() const {
    const Vector2 size = TutorialManager::GetUsableScreenSize();
    return {popupX * size.x, popupY * size.y};
}

// Uses the class form without a base, because the struct does not derive from an engine object.
ENGINE_REFLECT_DEFINE_CLASS(TutorialMarkedArea, "TutorialMarkedArea", Field("fromX", &TutorialMarkedArea::fromX),
                            Field("fromY", &TutorialMarkedArea::fromY), Field("fromOffsetX", &TutorialMarkedArea::fromOffsetX),
                            Field("fromOffsetY", &TutorialMarkedArea::fromOffsetY), Field("toX", &TutorialMarkedArea::toX),
                            Field("toY", &TutorialMarkedArea::toY), Field("toOffsetX", &TutorialMarkedArea::toOffsetX),
                            Field("toOffsetY", &TutorialMarkedArea::toOffsetY), Field("color", &TutorialMarkedArea::color),
                            Field("style", &TutorialMarkedArea::style));

// The registered names are separate strings, so renaming a member does not rename its entry here.
ENGINE_REFLECT_DEFINE(TutorialData, "TutorialData", Base<ScriptableObject>(), Field("id", &TutorialData::id),
                      Field("nextPageId", &TutorialData::nextPageId), Field("text", &TutorialData::text),
                      Field("textAlignment", &TutorialData::textAlignment), Field("popupX", &TutorialData::popupX),
                      Field("popupY", &TutorialData::popupY), Field("popupOffsetX", &TutorialData::popupOffsetX),
                      Field("popupOffsetY", &TutorialData::popupOffsetY), Field("popupWidth", &TutorialData::popupWidth),
                      Field("popupHeight", &TutorialData::popupHeight), Field("imageName", &TutorialData::imageName),
                      Field("image", &TutorialData::image), Field("imageX", &TutorialData::imageX),
                      Field("imageY", &TutorialData::imageY), Field("imageScale", &TutorialData::imageScale),
                      Field("pauseGame", &TutorialData::pauseGame), Field("pauseDelay", &TutorialData::pauseDelay),
                      Field("maxTruckSpeed", &TutorialData::maxTruckSpeed), Field("markedAreas", &TutorialData::markedAreas));

}  // namespace longhaul
