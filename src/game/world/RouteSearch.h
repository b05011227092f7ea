#pragma once
// A best-first graph search over generic nodes and edges, for any payload type (the lanes of
// the road graph are one). Rules:
// - the start nodes are taken in list order and all expanded before any open edge;
// - the open edge whose `to` has the smallest score wins, the earliest added on ties, and every
//   open edge to the chosen payload leaves the open set;
// - an edge to a payload that is closed is dropped, unless both nodes have an entry index and the
//   new one enters earlier than every closed node of that payload;
// - with the open set and the starts exhausted, allowPartial gives the path to the closed node
//   with the smallest estimate (the first closed on ties); a reached step limit gives no path.
// The path runs from the goal back to the start. A start that already is a goal gives one
// self-step of cost 100.
//
// The open set is a binary heap keyed by (score, insertion order); removals are lazy, by the
// insertion count at the payload's last selection. Each payload has a dense index supplied by
// its node type, under which the scratch keeps the closed state.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace longhaul {

template <class P>
class SearchNode;

template <class P>
class SearchEdge {
public:
    virtual ~SearchEdge() = default;
    SearchNode<P>* from = nullptr;
    SearchNode<P>* to = nullptr;
    float cost = 0.0f;
};

template <class P>
class SearchNode {
public:
    virtual ~SearchNode() = default;

    float score = 0.0f;
    float estimate = 0.0f;
    std::vector<SearchEdge<P>*> edges;
    const P* payload = nullptr;
    SearchEdge<P>* cameFrom = nullptr;

    virtual void Expand() = 0;
    virtual bool IsSame(const SearchNode& other) const { return other.payload == payload; }
    virtual bool IsGoalReached(const SearchNode& /*goal*/) const { return true; }
    // The payload's dense index (0 .. count - 1).
    virtual int PayloadIndex() const = 0;
    // Where the node enters its payload, for the closed rule; none for nodes without one.
    virtual std::optional<int> EntryIndex() const { return std::nullopt; }

    // Appends the edges back to a start node; a start node itself appends the self-step, which
    // `owned` keeps.
    void BuildPath(std::vector<SearchEdge<P>*>& path, std::vector<std::unique_ptr<SearchEdge<P>>>& owned) {
        for (SearchEdge<P>* edge = cameFrom; edge; edge = edge->from ? edge->from->cameFrom : nullptr) path.push_back(edge);
        if (path.empty()) {
            owned.push_back(std::make_unique<SearchEdge<P>>());
            SearchEdge<P>* self = owned.back().get();
            self->from = this;
            self->to = this;
            self->cost = 100.0f;
            path.push_back(self);
        }
    }
};

// The work state of searches, reused from one to the next; also holds what a search hands back
// besides the path. One search at a time per scratch.
template <class P>
class SearchScratch {
public:
    // Tested at every step: a set flag ends the search with no path.
    const std::atomic<bool>* cancel = nullptr;
    // Called at every step (tests hold a search in its loop with it).
    std::function<void()> stepHook;
    // How many nodes the last search expanded.
    int expanded = 0;
    bool cancelled = false;

    struct Entry {
        float score;
        std::uint64_t order;
        SearchEdge<P>* edge;
    };
    struct PayloadState {
        std::uint32_t stamp = 0;         // search of the fields below
        std::uint64_t removedBefore = 0; // entries inserted before this are gone
        int liveEntries = 0;
        bool closed = false;
        bool closedWithoutEntry = false;
        int lowestClosedEntry = std::numeric_limits<int>::max();
    };

    std::vector<Entry> heap;
    std::vector<PayloadState> payloads;
    std::vector<SearchNode<P>*> closed;
    std::vector<std::unique_ptr<SearchEdge<P>>> selfSteps;
    std::uint32_t search = 0;

    PayloadState& State(int index) {
        if (index >= int(payloads.size())) payloads.resize(size_t(index) + 1);
        PayloadState& s = payloads[size_t(index)];
        if (s.stamp != search) s = PayloadState{search};
        return s;
    }
};

struct RouteSearch {
    template <class P>
    static bool ContainsGoal(const std::vector<SearchNode<P>*>& goals, const SearchNode<P>& node) {
        for (const SearchNode<P>* goal : goals)
            if (goal && node.IsSame(*goal) && node.IsGoalReached(*goal)) return true;
        return false;
    }

    template <class P>
    static void FindPath(std::vector<SearchEdge<P>*>& path, const std::vector<SearchNode<P>*>& starts,
                         const std::vector<SearchNode<P>*>& goals, int stepLimit, bool allowPartial,
                         SearchScratch<P>& s) {
        using Entry = typename SearchScratch<P>::Entry;
        path.clear();
        s.heap.clear();
        s.closed.clear();
        s.selfSteps.clear();
        s.expanded = 0;
        s.cancelled = false;
        if (++s.search == 0) {  // stamps wrapped: forget them all
            s.payloads.clear();
            s.search = 1;
        }
        if (starts.empty()) return;

        // Min-heap on (score, order): std heap functions keep the largest first, so compare reversed.
        const auto later = [](const Entry& a, const Entry& b) {
            return a.score != b.score ? a.score > b.score : a.order > b.order;
        };
        std::uint64_t order = 0;
        int live = 0;
        size_t nextStart = 1;
        SearchNode<P>* bestClosed = nullptr;

        SearchNode<P>* current = starts[0];
        bool reached = ContainsGoal(goals, *current);
        int steps = 0;
        if (stepLimit >= 1 && !reached) {
            while (true) {
                if (s.stepHook) s.stepHook();
                if (s.cancel && s.cancel->load(std::memory_order_relaxed)) {
                    s.cancelled = true;
                    path.clear();
                    return;
                }
                // Close the current node.
                s.closed.push_back(current);
                if (!bestClosed || current->estimate < bestClosed->estimate) bestClosed = current;
                {
                    auto& state = s.State(current->PayloadIndex());
                    state.closed = true;
                    if (auto entry = current->EntryIndex())
                        state.lowestClosedEntry = std::min(state.lowestClosedEntry, *entry);
                    else
                        state.closedWithoutEntry = true;
                }
                current->Expand();
                ++s.expanded;
                for (SearchEdge<P>* edge : current->edges) {
                    auto& state = s.State(edge->to->PayloadIndex());
                    if (state.closed) {
                        auto entry = edge->to->EntryIndex();
                        if (state.closedWithoutEntry || !entry || state.lowestClosedEntry <= *entry) continue;
                    }
                    s.heap.push_back(Entry{edge->to->score, order++, edge});
                    std::push_heap(s.heap.begin(), s.heap.end(), later);
                    ++state.liveEntries;
                    ++live;
                }
                if (live == 0 && nextStart >= starts.size()) {
                    if (allowPartial && bestClosed) bestClosed->BuildPath(path, s.selfSteps);
                    return;
                }
                if (nextStart < starts.size()) {
                    current = starts[nextStart++];
                } else {
                    SearchEdge<P>* chosen = nullptr;
                    while (!chosen) {
                        std::pop_heap(s.heap.begin(), s.heap.end(), later);
                        const Entry top = s.heap.back();
                        s.heap.pop_back();
                        if (top.order >= s.State(top.edge->to->PayloadIndex()).removedBefore) chosen = top.edge;
                    }
                    current = chosen->to;
                    current->cameFrom = chosen;
                    auto& state = s.State(current->PayloadIndex());
                    live -= state.liveEntries;
                    state.liveEntries = 0;
                    state.removedBefore = order;
                }
                ++steps;
                reached = ContainsGoal(goals, *current);
                if (steps >= stepLimit || reached) break;
            }
        }
        if (ContainsGoal(goals, *current)) current->BuildPath(path, s.selfSteps);
    }
};

}  // namespace longhaul
