/*
 * Turns the map's marker events into one of two looks for a 3D marker decoration. Both carrying
 * events end in OnMarkerEvent, which compares their object with the marker, recolours the sprites,
 * then poses the body and toggles the label. The clearing event takes the same path with a null
 * target, so it needs no reset code of its own. Subscriptions last from OnEnable to OnDisable.
 */
#include "game/world/RouteIndicator3D.h"

#include "game/events/UIEvents.h"
#include "game/ui/MissionsWindowEvents.h"

namespace longhaul {

void RouteIndicator3D::Start() {
    SetColours(normalColour, normalBackColour);
    // Select returns the body here when another marker is chosen, so the position is read from the
    // body as placed.
    if (body) restPosition = body->transform()->localPosition();
}

void RouteIndicator3D::OnEnable() {
    MissionsWindowEvents::AddOnOpened(this, &RouteIndicator3D::OnMarkerEvent);
    UIEvents::AddOnMapMarkerShown(this, &RouteIndicator3D::OnMarkerEvent);
    UIEvents::AddOnMapMarkerChanged(this, &RouteIndicator3D::OnMarkerCleared);
}

void RouteIndicator3D::OnDisable() {
    MissionsWindowEvents::RemoveOnOpened(this, &RouteIndicator3D::OnMarkerEvent);
    UIEvents::RemoveOnMapMarkerShown(this, &RouteIndicator3D::OnMarkerEvent);
    UIEvents::RemoveOnMapMarkerChanged(this, &RouteIndicator3D::OnMarkerCleared);
}

void RouteIndicator3D::SetScale(const Vector3& scale) {
    // While selected the argument is ignored: SetScale((2, 2, 2)) still applies selectedScale, so
    // a general rescale cannot shrink the chosen marker.
    if (body) body->transform()->SetLocalScale(selected ? selectedScale : scale);
}

void RouteIndicator3D::SetColours(const Color& main, const Color& back) {
    if (mainSprite) mainSprite->color = main;
    if (frontSprite) frontSprite->color = main;
    if (backSprite) backSprite->color = back;
}

void RouteIndicator3D::Highlight(const Ref<Object>& target) {
    // The null test comes first because an unset marker would otherwise equal the null target of a
    // clear and light up.
    const bool mine = target && target == marker;
    SetColours(mine ? highlightColour : normalColour, mine ? highlightBackColour : normalBackColour);
}

void RouteIndicator3D::Select(const Ref<Object>& target) {
    const bool mine = target && target == marker;
    if (body) body->transform()->SetLocalPosition(mine ? selectedPosition : restPosition);
    if (label) label->gameObject()->SetActive(!mine);
    // Clearing the flag lets the next SetScale call apply its own argument again; deselecting sets
    // no scale itself.
    selected = mine;
    if (mine) SetScale(selectedScale);
}

void RouteIndicator3D::OnMarkerEvent(Ref<Object> target) {
    Highlight(target);
    Select(target);
}

void RouteIndicator3D::OnMarkerCleared() { OnMarkerEvent(nullptr); }

ENGINE_REFLECT_DEFINE(RouteIndicator3D, "RouteIndicator3D", Base<MonoBehaviour>(), Field("marker", &RouteIndicator3D::marker),
                      Field("backSprite", &RouteIndicator3D::backSprite), Field("frontSprite", &RouteIndicator3D::frontSprite),
                      Field("mainSprite", &RouteIndicator3D::mainSprite), Field("label", &RouteIndicator3D::label),
                      Field("body", &RouteIndicator3D::body), Field("selectedPosition", &RouteIndicator3D::selectedPosition),
                      Field("selectedScale", &RouteIndicator3D::selectedScale));

}  // namespace longhaul
