#pragma once
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/render/Renderer.h"

namespace engine {

// A line through a list of points, drawn with its material and a width that runs from
// startWidth at the first point to endWidth at the last. The points are world positions, or
// positions in the object's own space when useWorldSpace is false.
class LineRenderer final : public Renderer {
public:
    float startWidth = 1.0f;
    float endWidth = 1.0f;
    bool useWorldSpace = true;
    // Scales both widths.
    float widthMultiplier = 1.0f;

    int positionCount() const { return int(positions_.size()); }
    // Points added by a larger count start at zero. A negative count logs an error.
    void SetPositionCount(int count);
    // An index outside the points logs an error: the read gives zero, the write changes nothing.
    Vector3 GetPosition(int index) const;
    void SetPosition(int index, const Vector3& position);
    const std::vector<Vector3>& GetPositions() const { return positions_; }
    // Replaces the points and their count.
    void SetPositions(std::vector<Vector3> positions) { positions_ = std::move(positions); }

    // The box around the points, grown by half the larger width on every side.
    Bounds bounds() const override;

private:
    std::vector<Vector3> positions_;
};

ENGINE_REFLECT_DECLARE(LineRenderer);

}  // namespace engine
