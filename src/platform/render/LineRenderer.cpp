/*
 * Edits a line's list of points and works out the world box around it. The count and index methods
 * check their arguments first, so a bad one is logged and leaves the points untouched.
 */
#include "platform/render/LineRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Transform.h"
#include "platform/io/Debug.h"

namespace engine {

void LineRenderer::SetPositionCount(int count) {
    if (count < 0) {
        Debug::LogError("LineRenderer.positionCount: negative count " + std::to_string(count), this);
        return;
    }
    // A smaller count cuts points off the end; those that stay keep their positions.
    positions_.resize(size_t(count), Vector3::zero);
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) {
        Debug::LogError("LineRenderer.GetPosition: index " + std::to_string(index) + " outside the " +
                            std::to_string(positionCount()) + " points",
                        this);
        return Vector3::zero;
    }
    return positions_[size_t(index)];
}

void LineRenderer::SetPosition(int index, const Vector3& position) {
    if (index < 0 || index >= positionCount()) {
        Debug::LogError("LineRenderer.SetPosition: index " + std::to_string(index) + " outside the " +
                            std::to_string(positionCount()) + " points",
                        this);
        return;
    }
    positions_[size_t(index)] = position;
}

Bounds LineRenderer::bounds() const {
    // Without points there is no first point to start the box from, so the base class answers.
    if (positions_.empty()) return Renderer::bounds();
    // Starting at a real point keeps the origin out of the box when the line lies elsewhere.
    Bounds box(positions_.front(), Vector3::zero);
    for (const Vector3& point : positions_) box.Encapsulate(point);
    // Signs are dropped so that a negative width or multiplier still grows the box. Widths 1 and 3
    // with multiplier 2 give 3 x 2 = 6, which is 3 on every side.
    const float margin = std::max(std::fabs(startWidth), std::fabs(endWidth)) * std::fabs(widthMultiplier);
    if (!useWorldSpace) {
        // The width is not scaled by the transform: it is added in world units.
        box = TransformBounds(box, transform()->localToWorldMatrix());
    }
    box.Expand(margin);
    return box;
}

ENGINE_REFLECT_DEFINE(LineRenderer, EngineType("LineRenderer"), Base<Renderer>(),
                      Property("positions", &LineRenderer::GetPositions, &LineRenderer::SetPositions),
                      Field("startWidth", &LineRenderer::startWidth), Field("endWidth", &LineRenderer::endWidth),
                      Field("useWorldSpace", &LineRenderer::useWorldSpace),
                      Field("widthMultiplier", &LineRenderer::widthMultiplier));

}  // namespace engine
