/*
 * Decides which renderers each camera sees and tells the behaviours on their objects. Each frame
 * RunAll gathers renderers and level-of-detail groups once, culls them for each enabled camera
 * into a stored list, and then sends the notifications. Camera::Render uses the same culling and
 * sending steps with a list of its own. The stored lists and the loop hook live in one shared
 * state that a platform reset empties.
 */
#include "platform/render/CullingPass.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/ObjectRegistry.h"
#include "platform/core/Reset.h"
#include "platform/core/Transform.h"
#include "platform/io/Debug.h"
#include "platform/render/Camera.h"
#include "platform/render/LODGroup.h"
#include "platform/render/Renderer.h"
#include "platform/time/PlayerLoop.h"

namespace engine {

namespace {

// A point is inside when a·x + b·y + c·z + d is at least 0. The normal is not unit length, so the
// value is a scaled distance whose sign is what counts.
struct Plane {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};

// The six planes of the camera's view volume, pointing inwards (rows of the view-projection
// matrix added and subtracted).
void FrustumPlanes(const Camera& camera, Plane (&planes)[6]) {
    const Matrix4x4 m = camera.cullingMatrix();
    const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
    // A point is in view when -w <= x <= w, and likewise for y and z. The left limit x + w >= 0 is
    // row 3 plus row 0, the right limit w - x >= 0 is row 3 minus row 0.
    const Vector4 rows[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i) planes[i] = {rows[i].x, rows[i].y, rows[i].z, rows[i].w};
}

bool BoxTouchesFrustum(const Bounds& box, const Plane (&planes)[6]) {
    const Vector3 c = box.center(), e = box.extents();
    for (const Plane& p : planes) {
        // How far the box extends along the plane's normal, in the plane's own scale. For normal
        // (1, 0, 0), d = 0, centre x = -2 and extent 3, the sum is -2 + 3 = 1, so the box still
        // touches. A box outside near a corner of the volume can pass all six tests; it is then
        // kept, never wrongly dropped.
        const float reach = std::fabs(p.a) * e.x + std::fabs(p.b) * e.y + std::fabs(p.c) * e.z;
        if (p.a * c.x + p.b * c.y + p.c * c.z + p.d + reach < 0.0f) return false;
    }
    return true;
}

struct PassState {
    std::unordered_map<const Camera*, std::vector<Renderer*>> visible;
    // 0 means the pass is not hooked; the reset returns to it so that the next enabled camera adds
    // the hook again.
    int hookId = 0;

    static PassState& Get() {
        static PassState state;
        return state;
    }
};

ResetHook g_reset([] {
    PassState& state = PassState::Get();
    state.visible.clear();
    state.hookId = 0;
});

}  // namespace

void CullingPass::Cull(const Camera& camera, std::vector<Renderer*>& out) {
    Cull(camera, Object::FindObjectsOfType<Renderer>(), Object::FindObjectsOfType<LODGroup>(), out);
}

void CullingPass::Cull(const Camera& camera, const std::vector<Ref<Renderer>>& renderers,
                       const std::vector<Ref<LODGroup>>& groups, std::vector<Renderer*>& out) {
    out.clear();
    // Renderers of the levels the groups do not select this frame, and of the levels they do (a
    // renderer in both is drawn). Sorted lists that keep their storage, so a frame allocates
    // nothing once they have grown.
    thread_local std::vector<const Renderer*> skipped;
    thread_local std::vector<const Renderer*> kept;
    skipped.clear();
    kept.clear();
    for (const Ref<LODGroup>& group : groups) {
        if (!group || !group->gameObject()->activeInHierarchy()) continue;
        const int level = group->SelectLevel(camera);
        const std::vector<LOD>& lods = group->GetLODs();
        for (int i = 0; i < int(lods.size()); ++i) {
            // A level of -1 matches no index, so a group too small on screen puts all its
            // renderers in the skipped list.
            std::vector<const Renderer*>& list = i == level ? kept : skipped;
            for (const Ref<Renderer>& r : lods[std::size_t(i)].renderers) {
                if (r) list.push_back(r.get());
            }
        }
    }
    // isSkipped searches both lists by bisection, which needs them sorted.
    std::sort(skipped.begin(), skipped.end());
    std::sort(kept.begin(), kept.end());
    const auto isSkipped = [](const Renderer* r) {
        return std::binary_search(skipped.begin(), skipped.end(), r) && !std::binary_search(kept.begin(), kept.end(), r);
    };
    Plane planes[6];
    FrustumPlanes(camera, planes);
    const Vector3 eye = camera.transform()->position();
    for (const Ref<Renderer>& renderer : renderers) {
        if (!renderer || !renderer->isActiveAndEnabled()) continue;
        const int layer = renderer->gameObject()->layer();
        // The range check comes first because shifting by a negative or too large layer is
        // undefined. Layer 3 tests mask bit 8.
        if (layer < 0 || layer > 31 || (camera.cullingMask & (1 << layer)) == 0) continue;
        if (!skipped.empty() && isSkipped(renderer.get())) continue;
        const Bounds box = renderer->bounds();
        // Measured to the centre, so a large box whose centre is too far is dropped even if its
        // near side is within range.
        if (Vector3::Distance(box.center(), eye) > camera.CullDistance(layer)) continue;
        if (!BoxTouchesFrustum(box, planes)) continue;
        out.push_back(renderer.get());
    }
}

void CullingPass::SendWillRenderObject(Camera& camera, const std::vector<Renderer*>& visible) {
    if (MonoBehaviour::WillRenderReceivers().empty() || visible.empty()) return;
    // A receiver may make or destroy behaviours (an auxiliary camera's render among them): walk a
    // copy, and check each one still lives.
    std::vector<Ref<MonoBehaviour>> receivers;
    for (MonoBehaviour* b : MonoBehaviour::WillRenderReceivers()) {
        if (b->IsAlive() && b->isActiveAndEnabled()) receivers.push_back(MakeRef(b));
    }
    if (receivers.empty()) return;
    std::vector<const GameObject*> seen;
    seen.reserve(visible.size());
    // Several renderers may share an object; the duplicates are harmless, as the loop below runs
    // over receivers and calls each at most once.
    for (const Renderer* r : visible) seen.push_back(r->gameObject().get());
    std::sort(seen.begin(), seen.end());
    Camera::CurrentScope scope(&camera);
    for (const Ref<MonoBehaviour>& receiver : receivers) {
        // An earlier receiver may have destroyed or disabled this one since the copy was made.
        if (!receiver || !receiver->isActiveAndEnabled()) continue;
        if (!std::binary_search(seen.begin(), seen.end(), receiver->gameObject().get())) continue;
        ObjectRegistry::ScriptScope script;
        try {
            receiver->OnWillRenderObject();
        } catch (const std::exception& e) {
            Debug::LogException(e, receiver.get());
        }
    }
}

// The reference points into the shared state: the next pass rewrites the list, and drops it once
// the camera is gone or disabled.
const std::vector<Renderer*>& CullingPass::Visible(const Camera& camera) {
    static const std::vector<Renderer*> none;
    const PassState& state = PassState::Get();
    const auto it = state.visible.find(&camera);
    return it == state.visible.end() ? none : it->second;
}

void CullingPass::RunAll() {
    PassState& state = PassState::Get();
    const std::vector<Ref<Camera>> cameras = Object::FindObjectsOfType<Camera>();
    // Keys are plain addresses, compared but never dereferenced, so a destroyed camera's entry
    // must go before a new camera can reuse its address. This precedes the early return so that
    // old lists also go when no camera is left.
    std::erase_if(state.visible, [&](const auto& entry) {
        for (const Ref<Camera>& c : cameras) {
            if (c.get() == entry.first && c->enabled()) return false;
        }
        return true;
    });
    if (cameras.empty()) return;
    const std::vector<Ref<Renderer>> renderers = Object::FindObjectsOfType<Renderer>();
    const std::vector<Ref<LODGroup>> groups = Object::FindObjectsOfType<LODGroup>();
    for (const Ref<Camera>& camera : cameras) {
        // Checked again because behaviours notified for an earlier camera may have disabled or
        // destroyed this one.
        if (!camera || !camera->enabled()) continue;
        std::vector<Renderer*>& visible = state.visible[camera.get()];
        Cull(*camera, renderers, groups, visible);
        if (!MonoBehaviour::WillRenderReceivers().empty()) {
            // The receivers may render other cameras, which cull into lists of their own.
            const std::vector<Renderer*> drawn = visible;
            SendWillRenderObject(*camera, drawn);
        }
    }
}

void CullingPass::EnsureHooked() {
    PassState& state = PassState::Get();
    // Later calls find the id set and add nothing, so the pass runs once a frame however many
    // cameras are enabled.
    if (state.hookId == 0) state.hookId = PlayerLoop::AddHook(LoopPhase::Render, [] { RunAll(); });
}

}  // namespace engine
