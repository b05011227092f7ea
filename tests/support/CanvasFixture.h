#pragma once
// A canvas for UI tests: its own object, scaled to the screen from a reference resolution.
#include "platform/core/GameObject.h"
#include "platform/ui/Graphic.h"

namespace engine::test {

inline Ref<Canvas> FittedCanvas(const Vector2& referenceResolution) {
    Ref<Canvas> canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    canvas->scaler.referenceResolution = referenceResolution;
    canvas->FitToScreen();
    return canvas;
}

}  // namespace engine::test
