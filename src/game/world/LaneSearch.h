#pragma once
// The lane search of the road graph: search nodes over LaneRecords, the path steps between them,
// and the context that owns their pools and the search's work state. A search's nodes, edges and
// path stay valid until the next ReleaseAll of the context that made them.
#include <memory>
#include <vector>

#include "game/world/RoadGraph.h"
#include "game/world/RouteSearch.h"

namespace longhaul {

class LaneSearchContext;

// A found path's edge between two lane nodes.
class PathStep : public SearchEdge<LaneRecord> {
public:
    // The lane of `to`.
    const LaneRecord* lane = nullptr;
    // On `lane`, where the route enters it.
    int entryPointIndex = 0;
    // On the lane of `from`, where the route leaves it (in the goal-side step: where the route
    // ends on the goal lane).
    int exitPointIndex = 0;
};

class LaneSearchNode : public SearchNode<LaneRecord> {
public:
    static constexpr int kNoTargetIndex = 1073741823;

    Vector3 goal;
    Vector3 direction;
    bool mapFlag = true;
    float travelled = 0.0f;
    int startPointIndex = 0;
    int targetPointIndex = 0;
    LaneSearchContext* context = nullptr;

    // The successors over the lane's connections; while its context's search runs, those that the
    // search would drop (SearchScratch::Dropped) are not made.
    void Expand() override;
    bool IsSame(const SearchNode& other) const override;
    // The goal's target index is at or beyond this node's entry.
    bool IsGoalReached(const SearchNode& goal) const override;
    int PayloadIndex() const override { return payload->id; }
    std::optional<int> EntryIndex() const override { return startPointIndex; }
};

using LanePath = std::vector<SearchEdge<LaneRecord>*>;

// Objects handed out in order from blocks that never move; ReleaseAll takes them all back.
template <class T>
class SearchPool {
public:
    T* Take() {
        const size_t block = used_ / kBlock;
        if (block == blocks_.size()) blocks_.push_back(std::make_unique<T[]>(kBlock));
        return &blocks_[block][used_++ % kBlock];
    }
    void ReleaseAll() { used_ = 0; }

private:
    static constexpr size_t kBlock = 1024;
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t used_ = 0;
};

class LaneSearchContext {
public:
    explicit LaneSearchContext(const RoadGraphView* view = nullptr) : view_(view) {}

    const RoadGraphView* view() const { return view_; }
    void SetView(const RoadGraphView* view) { view_ = view; }

    // Returns every node and edge to the pools.
    void ReleaseAll();
    // A node from the pool: payload, score and goal set, the rest as the node was last used.
    LaneSearchNode* Acquire(const LaneRecord* lane, float score, const Vector3& goal);
    // A fresh node (start and goal candidates), every field at its default.
    LaneSearchNode* Make(const LaneRecord* lane, float score, const Vector3& goal);
    PathStep* AcquireEdge();

    void FindPath(LanePath& path, const std::vector<SearchNode<LaneRecord>*>& starts,
                  const std::vector<SearchNode<LaneRecord>*>& goals, int stepLimit, bool allowPartial) {
        RouteSearch::FindPath(path, starts, goals, stepLimit, allowPartial, scratch);
    }

    SearchScratch<LaneRecord> scratch;

private:
    const RoadGraphView* view_ = nullptr;
    SearchPool<LaneSearchNode> nodes_;
    SearchPool<PathStep> edges_;
};

}  // namespace longhaul
