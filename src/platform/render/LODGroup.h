#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Vector3.h"
#include "platform/render/Renderer.h"

namespace engine {

class Camera;

// One level of detail: the renderers drawn while the object covers at least
// screenRelativeTransitionHeight of the screen's height (0..1).
struct LOD {
    float screenRelativeTransitionHeight = 0.0f;
    std::vector<Ref<Renderer>> renderers;
    float fadeTransitionWidth = 0.0f;

    LOD() = default;
    LOD(float height, std::vector<Ref<Renderer>> renderers)
        : screenRelativeTransitionHeight(height), renderers(std::move(renderers)) {}
};

// Levels of detail of an object: level 0 is the most detailed. localReferencePoint and size (in
// the group's own space) give the sphere whose screen height picks the level.
class LODGroup final : public Component {
public:
    Vector3 localReferencePoint;
    float size = 1.0f;

    int lodCount() const { return int(lods_.size()); }
    const std::vector<LOD>& GetLODs() const { return lods_; }
    // Heights must lie in 0..1 and fall from each level to the next; otherwise an error is
    // logged and the levels stay as they were.
    void SetLODs(std::vector<LOD> lods);
    // Puts the reference point at the centre of the world box around every level's renderers and
    // the size at its largest side, both in the group's own space. Without renderers nothing
    // changes.
    void RecalculateBounds();

    // The share of the camera's view height that the group's sphere (reference point, size
    // times the largest scale) covers.
    float ScreenRelativeHeight(const Camera& camera) const;
    // The level the camera draws: the first whose transition height the screen-relative height
    // reaches; -1 (none drawn) when it is below every level's.
    int SelectLevel(const Camera& camera) const;

private:
    std::vector<LOD> lods_;
};

ENGINE_REFLECT_DECLARE(LOD);
ENGINE_REFLECT_DECLARE(LODGroup);

}  // namespace engine
