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
// The open set is a four-ary heap of keys (score, insertion order); the edge and its payload's
// index are kept beside it by insertion order. Removals are lazy, by the insertion count at the
// payload's last selection, so the open set is empty when the heap holds only removed keys. The
// keys are unique: the order in which edges leave the heap is fixed by the keys alone. An edge
// ranked after an open edge to the same payload is never chosen (choosing the other removes it)
// and never enters the heap. Each payload has a dense index supplied by its node type, under
// which the scratch keeps the closed state.
#include <algorithm>
#include <atomic>
#include <bit>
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

    // An open edge's key: the score in the high half, as an unsigned number that orders as the
    // float does, and the insertion order in the low half, so one compare ranks (score, order).
    // A search inserts fewer than 2^32 edges (each is a pooled object).
    static std::uint64_t Key(float score, std::uint32_t order) {
        std::uint32_t bits = std::bit_cast<std::uint32_t>(score + 0.0f);  // -0 ranks as +0
        bits = (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
        return (std::uint64_t(bits) << 32) | order;
    }
    struct PayloadState {
        std::uint32_t stamp = 0;          // search of the fields below
        std::uint32_t removedBefore = 0;  // entries inserted before this are gone
        int lowestClosedEntry = std::numeric_limits<int>::max();
        bool closed = false;
        bool closedWithoutEntry = false;
        bool hasOpen = false;
        std::uint64_t bestOpenKey = 0;  // the smallest key inserted (when not gone)

        // An edge of this key would never be chosen: an open edge to the payload ranks before
        // it, and choosing that one removes both.
        bool Outranks(std::uint64_t key) const {
            return hasOpen && std::uint32_t(bestOpenKey) >= removedBefore && bestOpenKey < key;
        }
    };

    // By insertion order: the open edge and its payload's index.
    struct Entry {
        SearchEdge<P>* edge;
        int payload;
    };
    std::vector<std::uint64_t> heap;
    std::vector<Entry> entries;
    std::vector<PayloadState> payloads;
    std::vector<SearchNode<P>*> closed;
    std::vector<std::unique_ptr<SearchEdge<P>>> selfSteps;
    std::uint32_t search = 0;

    // Set while FindPath runs on this scratch.
    bool running = false;

    // Whether FindPath, now, would leave out an edge to a node of this payload, entry and score:
    // the payload is closed at or before the entry, or an open edge to it ranks first (an edge
    // inserted now would rank after every key there is). This stays true until the edge's turn
    // comes in the current expansion, so a node type that makes its successors where this
    // scratch runs may leave such nodes out.
    bool Dropped(int index, std::optional<int> entry, float score) const {
        if (index < 0 || index >= int(payloads.size())) return false;
        const PayloadState& state = payloads[size_t(index)];
        if (state.stamp != search) return false;
        if (state.closed && (state.closedWithoutEntry || !entry || state.lowestClosedEntry <= *entry)) return true;
        return state.Outranks(Key(score, std::numeric_limits<std::uint32_t>::max()));
    }

    void PrefetchState(int index) const {
        if (index >= 0 && index < int(payloads.size())) __builtin_prefetch(&payloads[size_t(index)]);
    }

    PayloadState& State(int index) {
        if (index >= int(payloads.size())) payloads.resize(size_t(index) + 1);
        PayloadState& s = payloads[size_t(index)];
        if (s.stamp != search) s = PayloadState{search};
        return s;
    }

    void Push(std::uint64_t key) {
        size_t i = heap.size();
        heap.push_back(key);
        while (i > 0) {
            const size_t parent = (i - 1) / 4;
            if (heap[parent] < key) break;
            heap[i] = heap[parent];
            i = parent;
        }
        heap[i] = key;
    }

    std::uint64_t Pop() {
        const std::uint64_t top = heap.front();
        const std::uint64_t last = heap.back();
        heap.pop_back();
        const size_t n = heap.size();
        if (n == 0) return top;
        size_t i = 0;
        while (true) {
            const size_t first = 4 * i + 1;
            if (first >= n) break;
            size_t best = first;
            const size_t end = std::min(first + 4, n);
            for (size_t c = first + 1; c < end; ++c)
                if (heap[c] < heap[best]) best = c;
            if (last < heap[best]) break;
            heap[i] = heap[best];
            i = best;
        }
        heap[i] = last;
        return top;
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
        struct Running {
            bool& flag;
            explicit Running(bool& f) : flag(f) { flag = true; }
            ~Running() { flag = false; }
        } running(s.running);
        path.clear();
        s.heap.clear();
        s.entries.clear();
        s.closed.clear();
        s.selfSteps.clear();
        s.expanded = 0;
        s.cancelled = false;
        if (++s.search == 0) {  // stamps wrapped: forget them all
            s.payloads.clear();
            s.search = 1;
        }
        if (starts.empty()) return;

        std::uint32_t order = 0;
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
                for (SearchEdge<P>* edge : current->edges) s.PrefetchState(edge->to->PayloadIndex());
                for (SearchEdge<P>* edge : current->edges) {
                    const int index = edge->to->PayloadIndex();
                    auto& state = s.State(index);
                    if (state.closed) {
                        auto entry = edge->to->EntryIndex();
                        if (state.closedWithoutEntry || !entry || state.lowestClosedEntry <= *entry) continue;
                    }
                    const std::uint64_t key = SearchScratch<P>::Key(edge->to->score, order);
                    if (state.Outranks(key)) continue;
                    state.bestOpenKey = key;
                    state.hasOpen = true;
                    s.entries.push_back({edge, index});
                    s.Push(key);
                    ++order;
                }
                if (nextStart < starts.size()) {
                    current = starts[nextStart++];
                } else {
                    SearchEdge<P>* chosen = nullptr;
                    while (!chosen && !s.heap.empty()) {
                        const auto at = std::uint32_t(s.Pop());
                        const auto& entry = s.entries[at];
                        if (at >= s.State(entry.payload).removedBefore) chosen = entry.edge;
                    }
                    if (!chosen) {  // the open set is empty and so is the start list
                        if (allowPartial && bestClosed) bestClosed->BuildPath(path, s.selfSteps);
                        return;
                    }
                    current = chosen->to;
                    current->cameFrom = chosen;
                    s.State(current->PayloadIndex()).removedBefore = order;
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
