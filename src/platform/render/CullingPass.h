#pragma once
// What a camera draws this frame. A renderer is drawn when it is active and enabled, its layer is
// in the camera's culling mask, its bounds touch the camera's frustum and the centre of its bounds
// lies within the cull distance of its layer (the far clip plane when the layer has none). Of a
// level-of-detail group only the level the camera selects is drawn; the other levels' renderers
// are not, and a group below its last level's height draws none of them.
//
// The pass runs once per enabled camera every frame after LateUpdate (the Render phase of the
// player loop), headless too, and leaves each camera's list in CullingPass::Visible; then the
// behaviours of what each camera sees get OnWillRenderObject.
#include <vector>

#include "platform/core/Component.h"

namespace engine {

class Camera;
class LODGroup;
class Renderer;

class CullingPass {
public:
    // The renderers `camera` draws now, in the order the scene lists them. `out` is cleared first.
    // The groups' and renderers' lists may be given (a benchmark or a pass over many cameras
    // gathers them once); without them the loaded scenes are searched.
    static void Cull(const Camera& camera, std::vector<Renderer*>& out);
    static void Cull(const Camera& camera, const std::vector<Ref<Renderer>>& renderers,
                     const std::vector<Ref<LODGroup>>& groups, std::vector<Renderer*>& out);

    // Sends OnWillRenderObject, with Camera::current set to `camera`, once to each active and
    // enabled behaviour on the object of a renderer in `visible` (RunAll and Camera::Render do).
    static void SendWillRenderObject(Camera& camera, const std::vector<Renderer*>& visible);

    // The camera's list of the last pass; empty for a camera the pass has not seen.
    static const std::vector<Renderer*>& Visible(const Camera& camera);
    // Runs the pass for every enabled camera (the player loop calls it each frame).
    static void RunAll();
    // Puts the pass into the player loop; cameras call it when they are enabled.
    static void EnsureHooked();
};

}  // namespace engine
