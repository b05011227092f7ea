#pragma once
// The 3D decoration of a route marker object: its sprites light up while its marker is the one
// shown or chosen, and its body moves to the selected pose and scale while its marker is chosen.
//
// The missions window's opened event and the hub's OnMapMarkerShown (OnMapMarkerSelected) carry
// an object; each runs both reactions (highlight and select) with it. OnMapMarkerChanged
// (OnMapMarkerSelectionCleared) carries none: its argument counts as absent, which never equals
// the marker, so it restores the normal colours and the rest position.
#include "game/Platform.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/SpriteRenderer.h"

namespace longhaul {

class RouteIndicator3D : public MonoBehaviour {
public:
    Ref<Object> marker;
    Color highlightColour = Color(0.8980392f, 0.6117647f, 0.0f, 1.0f);
    Color normalColour = Color(0.6f, 0.6f, 0.6f, 1.0f);
    Color highlightBackColour = Color(1.0f, 1.0f, 1.0f, 1.0f);
    Color normalBackColour = Color(0.0f, 0.0f, 0.0f, 1.0f);
    Ref<SpriteRenderer> backSprite;
    Ref<SpriteRenderer> frontSprite;
    Ref<SpriteRenderer> mainSprite;
    // Hidden while selected.
    Ref<Component> label;
    Ref<GameObject> body;
    bool selected = false;
    Vector3 selectedPosition;
    Vector3 restPosition;
    Vector3 selectedScale = Vector3(1000.0f, 1000.0f, 1000.0f);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // body's local scale: selectedScale while selected, else the given scale.
    void SetScale(const Vector3& scale);
    void Highlight(const Ref<Object>& target);
    void Select(const Ref<Object>& target);
    void OnMarkerEvent(Ref<Object> target);
    void OnMarkerCleared();

private:
    void SetColours(const Color& main, const Color& back);
};

ENGINE_REFLECT_DECLARE(RouteIndicator3D);

}  // namespace longhaul
