#pragma once
// Rebuilding the layout: a change marks the layout root above it dirty, and the dirty roots are
// rebuilt once per frame before drawing (a Render-phase hook); a request rebuilds at once.
#include <cstdint>

namespace engine {

class Transform;
class RectTransform;

class LayoutRebuilder {
public:
    // The layout-refresh request: every dirty layout, and every layout root, is rebuilt now.
    static void MarkLayoutForRebuild();
    // Marks the layout root above `transform` for the next frame's rebuild.
    static void MarkLayoutForRebuild(Transform& transform);
    // Lays out the groups under `rect` now (input bottom-up, placement top-down).
    static void ForceRebuildLayoutImmediate(RectTransform& rect);
    // Runs the pending rebuilds (the frame's hook).
    static void RebuildDirty();

    // Refresh requests since the platform started or was last reset.
    static int requests() { return requests_; }
    static void ResetRequests() { requests_ = 0; }
    // Layout roots rebuilt since the platform started or was last reset.
    static std::uint64_t rebuildCount() { return rebuilds_; }
    static int pendingCount();

private:
    static inline int requests_ = 0;
    static inline std::uint64_t rebuilds_ = 0;
};

}  // namespace engine
