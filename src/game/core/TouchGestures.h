#pragma once
// Two-finger gestures shared by the cameras.

namespace longhaul {

// Screen density that pinch speeds are tuned for; a pinch is scaled by this over Screen::dpi.
inline constexpr float kReferencePinchDpi = 163.0f;

// How far the two touches moved together this frame, in pixels (negative when they spread);
// 0 unless exactly two touches are down.
float TwoTouchClosing();

}  // namespace longhaul
