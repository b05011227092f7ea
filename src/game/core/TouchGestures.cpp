/*
 * Measures a pinch from the positions and movements of two touches.
 */
#include "game/core/TouchGestures.h"

#include "game/Platform.h"
#include "platform/input/Input.h"

namespace longhaul {

float TwoTouchClosing() {
    if (Input::touchCount() != 2) return 0.0f;
    const Touch a = Input::GetTouch(0);
    const Touch b = Input::GetTouch(1);
    // Position less delta is the finger's previous place: 300 pixels apart before and 280 now
    // gives 20.
    return Vector2::Distance(a.position - a.deltaPosition, b.position - b.deltaPosition) -
           Vector2::Distance(a.position, b.position);
}

}  // namespace longhaul
