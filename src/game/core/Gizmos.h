#pragma once
// The gizmo pen of the authoring tools: a colour and line and cube drawing, recorded as lines in
// the debug-draw record (Debug::drawnLines), where the scene view and the world tool read them.
#include "platform/math/Color.h"
#include "platform/math/Vector3.h"

namespace longhaul {

struct Gizmos {
    static inline engine::Color color = engine::Color::white;

    static void DrawLine(const engine::Vector3& from, const engine::Vector3& to);
    // The twelve edges of an axis-aligned cube.
    static void DrawCube(const engine::Vector3& center, const engine::Vector3& size);
};

struct DebugArrow {
    // The shaft from origin along direction and two head lines, headLength long, at plus and
    // minus headAngle (degrees) from the reversed direction about the vertical.
    static void Draw(const engine::Vector3& origin, const engine::Vector3& direction, float headLength,
                     float headAngle);
};

}  // namespace longhaul
