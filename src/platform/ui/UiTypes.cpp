/*
 * Hands the reflected interface types to the type registry: the widgets themselves, the nested
 * types and small values their fields use, and UIEventCall, the form in which content holds an
 * authored listener. One call covers them all and keeps no state of its own.
 */
#include "platform/ui/UiTypes.h"

#include "platform/kits/ScreenLine.h"
#include "platform/reflect/Reflect.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GUI.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UIEvent.h"

namespace engine {

void RegisterUiTypes() {
    engine::RegisterTypes<Graphic, CanvasGroup, Canvas, RectMask, Image::Type>();
    engine::RegisterTypes<Selectable, Button, ToggleGroup, Slider::Direction, ScrollRect, InputField, EventSystem>();
    engine::RegisterTypes<Text, Slider, Toggle, RawImage, Image, UIEventCall, RectTransform, TextAnchor>();
    engine::RegisterTypes<LayoutElement, RectOffset, HorizontalLayoutGroup, VerticalLayoutGroup, GridLayoutGroup::Constraint,
                          GridLayoutGroup, ContentSizeFitter::FitMode, ContentSizeFitter>();
    engine::RegisterTypes<GUIStyle>();
    // ScreenLine is declared under platform/kits, not platform/ui, so registering it here ties
    // this source to that folder as well.
    engine::RegisterTypes<ScreenLine::Joins, ScreenLine>();
    engine::RegisterTypes<CanvasRenderer>();
}

}  // namespace engine
