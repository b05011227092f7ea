/*
 * Checks the lane search: which starts and edges it takes, when a closed lane may be entered
 * again, what a step costs and when a path is given. Small hand-made graphs pin down one rule at a
 * time. A last test runs the heap search and a plain linear version on the same random graphs and
 * demands equal steps, so the linear version serves as the definition of the order. Paths come
 * back with the last step first.
 */
#include <gtest/gtest.h>

#include <random>

#include "game/world/LaneSearch.h"
#include "support/RoadGraphBuilder.h"

namespace longhaul::test {
namespace {

using Node = SearchNode<LaneRecord>;
using Edge = SearchEdge<LaneRecord>;

// The search as first written: the open edges and the closed nodes in plain lists, the best edge
// and the closed test found by scanning them. The heap search must take the same steps.
void ReferenceFindPath(LanePath& path, const std::vector<Node*>& starts, const std::vector<Node*>& goals, int stepLimit,
                       bool allowPartial, std::vector<std::unique_ptr<Edge>>& owned) {
    // The path holds raw edge pointers, and BuildPath is handed owned to keep edges in, so owned
    // must live as long as the path is read.
    std::vector<Edge*> open;
    std::vector<Node*> closed;
    path.clear();
    if (starts.empty()) return;
    size_t nextStart = 1;
    Node* current = starts[0];
    bool reached = RouteSearch::ContainsGoal(goals, *current);
    int steps = 0;
    // With a step limit of 0 the loop is skipped and only the first start is tested against the
    // goals.
    if (stepLimit >= 1 && !reached) {
        while (true) {
            // Closed before its edges are looked at, so a link back to the same lane at the same
            // or a later point is dropped too.
            closed.push_back(current);
            current->Expand();
            for (Edge* e : current->edges) {
                bool dropped = false;
                for (Node* c : closed) {
                    if (c->payload != e->to->payload) continue;
                    auto* lc = dynamic_cast<LaneSearchNode*>(c);
                    auto* lt = dynamic_cast<LaneSearchNode*>(e->to);
                    // A lane closed at point 5 drops edges that enter it at 5 or 7 but keeps one
                    // that enters at 2, since more of the lane can be driven from there. Nodes
                    // that are not lane nodes have no entry point, and the equal payload is enough
                    // to drop them.
                    if (!lc || !lt || lc->startPointIndex <= lt->startPointIndex) dropped = true;
                }
                if (!dropped) open.push_back(e);
            }
            // The graph is exhausted only when no start is left either; a start without links must
            // not end the search.
            if (open.empty() && nextStart >= starts.size()) {
                if (!allowPartial) return;
                // The partial path leads to the closed node with the smallest estimate; the strict
                // comparison keeps the earliest one on a tie.
                Node* best = closed[0];
                for (Node* c : closed)
                    if (c->estimate < best->estimate) best = c;
                best->BuildPath(path, owned);
                return;
            }
            // Remaining starts go before open edges whatever their score. They get no cameFrom
            // here, as no edge led to them.
            if (nextStart < starts.size()) {
                current = starts[nextStart++];
            } else {
                // The strict comparison takes the edge added first among equal scores, an order
                // the heap has to reproduce.
                size_t best = 0;
                for (size_t i = 1; i < open.size(); ++i)
                    if (open[i]->to->score < open[best]->to->score) best = i;
                Edge* chosen = open[best];
                current = chosen->to;
                // The link back is set when the edge is taken, not when it is opened, since
                // several open edges may lead to one lane.
                current->cameFrom = chosen;
                // Removes the chosen edge and the others to the same lane, whatever their entry
                // point. Going backwards keeps the indices still to be visited valid after an
                // erase.
                for (size_t i = open.size(); i-- > 0;)
                    if (open[i]->to->payload == current->payload) open.erase(open.begin() + std::ptrdiff_t(i));
            }
            ++steps;
            reached = RouteSearch::ContainsGoal(goals, *current);
            if (steps >= stepLimit || reached) break;
        }
    }
    // Leaving the loop at the step limit ends here as well: a path is built only if the current
    // node is a goal, so no partial path comes from the limit.
    if (RouteSearch::ContainsGoal(goals, *current)) current->BuildPath(path, owned);
}

// Plain values in place of pointers, so that paths from two contexts with nodes of their own can
// be compared.
struct StepView {
    int from, to, entry, exit;
    float cost;
    bool operator==(const StepView&) const = default;
};

std::vector<StepView> Steps(const LanePath& path) {
    std::vector<StepView> steps;
    for (const Edge* e : path) {
        // A plain edge, such as the self step, has no point indices; -100 marks it, apart from the
        // -1 that real steps can carry.
        const auto* step = dynamic_cast<const PathStep*>(e);
        steps.push_back({e->from->payload->id, e->to->payload->id, step ? step->entryPointIndex : -100,
                         step ? step->exitPointIndex : -100, e->cost});
    }
    return steps;
}

class RouteSearchTest : public ::testing::Test {
protected:
    void Search(const std::vector<std::pair<int, int>>& startLanes, const std::vector<std::pair<int, int>>& goalLanes,
                int stepLimit = 10000, bool allowPartial = false) {
        // Taken anew for each search because the tests change the graph in between. It is a member
        // since the context is given its address.
        view = graph.View();
        context.SetView(&view);
        // Comes before the nodes are made; releasing afterwards would take away the starts and
        // goals of this search.
        context.ReleaseAll();
        std::vector<Node*> starts, goals;
        for (auto [lane, entry] : startLanes) starts.push_back(StartNode(context, view.GetLane(lane), entry, goal, 1000.0f));
        for (auto [lane, target] : goalLanes) goals.push_back(GoalNode(context, view.GetLane(lane), target, goal));
        context.FindPath(path, starts, goals, stepLimit, allowPartial);
    }

    RoadGraphBuilder graph;
    RoadGraphView view;
    LaneSearchContext context;
    LanePath path;
    Vector3 goal;
};

TEST_F(RouteSearchTest, AStartOnTheGoalLaneAtOrBeforeItsTargetGivesTheSelfStep) {
    struct Case {
        // Entry 2 or 5 can still reach point 5 on the lane. Entry 6 is past it, and with no links
        // there is no way round, so the path is empty.
        int entry, target;
        size_t steps;
    } cases[] = {{2, 5, 1}, {5, 5, 1}, {6, 5, 0}};
    for (const Case& c : cases) {
        graph = RoadGraphBuilder();
        graph.AddLane();
        Search({{0, c.entry}}, {{0, c.target}});
        ASSERT_EQ(path.size(), c.steps) << c.entry << " -> " << c.target;
        if (c.steps == 0) continue;
        EXPECT_EQ(path[0]->from, path[0]->to);
        EXPECT_FLOAT_EQ(path[0]->cost, 100.0f);
        EXPECT_EQ(dynamic_cast<PathStep*>(path[0]), nullptr) << "a plain edge";
    }
}

TEST_F(RouteSearchTest, EveryStartIsTakenBeforeAnyOpenEdge) {
    // Lane 0 leads to lane 1 at once; lane 1 is also the second start.
    graph.AddLane();
    graph.AddLane();
    graph.Connect(0, 1, -1, 0);
    // The one step allowed goes to the second start, which is the goal. Taking the open edge would
    // also give one step, but from lane 0 to lane 1.
    Search({{0, 0}, {1, 0}}, {{1, 9}}, 1);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0]->from, path[0]->to) << "the second start was taken, not the open edge to it";

    // Step limit 0: only the first start is tested.
    Search({{0, 0}, {1, 0}}, {{1, 9}}, 0);
    EXPECT_TRUE(path.empty());
    Search({{1, 0}, {0, 0}}, {{1, 9}}, 0);
    EXPECT_EQ(path.size(), 1u);
}

TEST_F(RouteSearchTest, ExpansionSkipsLinksBehindTheEntryAndDisabledLanes) {
    for (int i = 0; i < 5; ++i) graph.AddLane(Vector3(float(i), 0.0f, 0.0f));
    graph.Connect(0, 1, 3, 0);   // behind entry 5
    graph.Connect(0, 2, -1, 4);  // anywhere
    graph.Connect(0, 3, 5, 0);   // at the entry
    graph.Connect(0, 4, 8, 0);   // lane disabled
    graph.Connect(0, 9, 8, 0);   // no such lane
    // Changed before the view is taken again, so that the expansion sees the disabled lane.
    graph.states[4].enabled = false;
    view = graph.View();
    context.SetView(&view);
    LaneSearchNode* node = StartNode(context, view.GetLane(0), 5, goal);
    node->Expand();
    std::vector<int> targets;
    for (Edge* e : node->edges) targets.push_back(e->to->payload->id);
    // The order is that of the Connect calls, which later decides between equal scores.
    EXPECT_EQ(targets, (std::vector<int>{2, 3}));
}

// The cost is the number of points driven, here times 10 on a road lane and times 1 in a junction:
// from 2 to 6 gives 40 or 4. Without a given entry the first link at or after the start counts.
// With entry 3 it is the link at point 9, so (9 - 2) * 10 = 70. If the links all lie behind, the
// result is negative: (6 - 10) * 10 = -40. A start at 0 costs nothing.
TEST_F(RouteSearchTest, TransitionCostIsTheSpanDrivenOnTheLane) {
    struct Case {
        const char* what;
        int nodeIndex, start, entry;
        float cost;
    } cases[] = {
        {"entered at point 0", -1, 0, -1, 0.0f},
        {"road lane from 2 to the link at 6", -1, 2, -1, 40.0f},
        {"junction lane from 2 to 6", 0, 2, -1, 4.0f},
        {"every link before the start: the first one to the target", -1, 10, -1, -40.0f},
        {"the link with that entry", -1, 2, 3, 70.0f},
    };
    for (const Case& c : cases) {
        LaneRecord lane(0), target(1);
        lane.nodeIndex = c.nodeIndex;
        // Target lane, point where the link leaves, point where it enters the target.
        lane.connections = {{1, 6, 0}, {1, 9, 3}};
        EXPECT_FLOAT_EQ(lane.GetLaneTransitionCost(target, c.start, c.entry), c.cost) << c.what;
    }
}

TEST_F(RouteSearchTest, AClosedLaneIsEnteredAgainOnlyAtAnEarlierPoint) {
    // 0 -> 1 at point 5 (cheap), 0 -> 2, 2 -> 1 at point `later`; nothing reaches a goal.
    struct Case {
        int later;
        int expanded;
    } cases[] = {{2, 4}, {5, 3}, {7, 3}};
    for (const Case& c : cases) {
        graph = RoadGraphBuilder();
        for (int i = 0; i < 3; ++i) graph.AddLane();
        graph.Connect(0, 1, -1, 5);
        graph.Connect(0, 2, -1, 0);
        graph.Connect(2, 1, -1, c.later);
        // The bias holds lane 2 back, so lane 1 is closed at point 5 before lane 2 is expanded.
        // Lanes 0, 1 and 2 make three expansions; entering lane 1 again at point 2 makes the
        // fourth, while 5 and 7 are dropped.
        graph.states[2].costBias = 10.0f;
        Search({{0, 0}}, {});
        EXPECT_EQ(context.scratch.expanded, c.expanded) << "re-entered at " << c.later;
    }
}

TEST_F(RouteSearchTest, EqualScoresTakeTheEdgeAddedFirst) {
    for (int i = 0; i < 3; ++i) graph.AddLane();
    // Lane 2 is linked before lane 1 and both are goals, so picking by lane id would give 1.
    graph.Connect(0, 2, -1, 0);
    graph.Connect(0, 1, -1, 0);
    Search({{0, 0}}, {{1, 9}, {2, 9}});
    ASSERT_EQ(path.size(), 1u);
    EXPECT_EQ(path[0]->to->payload->id, 2);
}

TEST_F(RouteSearchTest, AnExhaustedGraphGivesThePartialPathOnlyWhenAskedAndNeverAtTheStepLimit) {
    // A chain 0 -> 1 -> 2 -> 3 whose lane 2 lies nearest the goal; the goal lane 4 is unreachable.
    goal = Vector3(100.0f, 0.0f, 0.0f);
    const float x[] = {0.0f, 50.0f, 90.0f, 40.0f, 100.0f};
    for (float xi : x) graph.AddLane(Vector3(xi, 0.0f, 0.0f));
    graph.Connect(0, 1, -1, 0);
    graph.Connect(1, 2, -1, 0);
    graph.Connect(2, 3, -1, 0);
    // The distances to the goal are 100, 50, 10 and 60 along the chain. Lane 3 is expanded too,
    // but the path ends at lane 2, the nearest.
    Search({{0, 0}}, {{4, 9}}, 10000, true);
    EXPECT_EQ(Steps(path), (std::vector<StepView>{{1, 2, 0, -1, 0.0f}, {0, 1, 0, -1, 0.0f}}));
    Search({{0, 0}}, {{4, 9}}, 10000, false);
    EXPECT_TRUE(path.empty());
    // The second step arrives at lane 2, the same lane as in the partial path, and still nothing
    // is returned because the graph was not exhausted.
    Search({{0, 0}}, {{4, 9}}, 2, true);
    EXPECT_TRUE(path.empty()) << "the step limit gives no partial path";
}

TEST_F(RouteSearchTest, ACancelledSearchEndsWithoutAPath) {
    for (int i = 0; i < 2; ++i) graph.AddLane();
    graph.Connect(0, 1, -1, 0);
    std::atomic<bool> cancel{true};
    // Set before Search, whose ReleaseAll must leave it in place. The link from 0 to 1 would give
    // a path, so the empty result comes from the cancel.
    context.scratch.cancel = &cancel;
    Search({{0, 0}}, {{1, 9}});
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(context.scratch.cancelled);
}

TEST_F(RouteSearchTest, TheHeapSearchTakesTheStepsOfTheLinearSearchOnRandomGraphs) {
    // A fixed seed makes a failing round repeat on the same standard library; the distributions
    // may differ between libraries.
    std::mt19937 random(20261227);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    int withPath = 0;
    for (int round = 0; round < 1000; ++round) {
        RoadGraphBuilder g;
        const int lanes = pick(2, 14);
        for (int i = 0; i < lanes; ++i) {
            // Positions on a coarse grid so that scores tie often.
            g.AddLane(Vector3(float(pick(0, 3) * 10), 0.0f, float(pick(0, 3) * 10)), pick(0, 3) == 0 ? 0 : -1);
            // Three of five biases are 0 to keep ties frequent, while 3000 outweighs any distance
            // on a grid 30 wide.
            const float biases[] = {0.0f, 0.0f, 0.0f, 10.0f, 3000.0f};
            g.states.back().costBias = biases[pick(0, 4)];
            g.states.back().enabled = pick(0, 9) != 0;
        }
        // Links may repeat or lead back to their own lane, which exercises the closed test and the
        // removal of open edges.
        for (int i = 0; i < lanes; ++i)
            for (int k = pick(0, 4); k > 0; --k) g.Connect(i, pick(0, lanes - 1), pick(-1, 8), pick(0, 8));
        const Vector3 goalPosition(float(pick(0, 3) * 10), 0.0f, float(pick(0, 3) * 10));
        std::vector<std::pair<int, int>> starts, goals;
        for (int k = pick(1, 3); k > 0; --k) starts.emplace_back(pick(0, lanes - 1), pick(0, 5));
        for (int k = pick(0, 2); k > 0; --k) goals.emplace_back(pick(0, lanes - 1), pick(0, 3) == 0 ? LaneSearchNode::kNoTargetIndex : pick(0, 9));
        // A quarter of the rounds stop after at most 6 steps; the rest can run until the graph is
        // exhausted.
        const int stepLimit = pick(0, 3) == 0 ? pick(0, 6) : 10000;
        const bool allowPartial = pick(0, 1) == 1;

        const RoadGraphView v = g.View();
        // Both runs build their own nodes in their own context, since a search writes links and
        // edges into them. The steps are copied out before the path goes.
        auto run = [&](LaneSearchContext& ctx, bool reference, std::vector<std::unique_ptr<Edge>>& owned) {
            ctx.SetView(&v);
            ctx.ReleaseAll();
            std::vector<Node*> s, gl;
            for (auto [lane, entry] : starts) {
                LaneSearchNode* n = StartNode(ctx, v.GetLane(lane), entry, goalPosition);
                // Gives the start its real distance, so that it competes fairly with the other
                // closed nodes for the partial path.
                n->estimate = Vector3::Distance(v.GetLane(lane)->startPoint, goalPosition);
                s.push_back(n);
            }
            for (auto [lane, target] : goals) gl.push_back(GoalNode(ctx, v.GetLane(lane), target, goalPosition));
            LanePath p;
            if (reference)
                ReferenceFindPath(p, s, gl, stepLimit, allowPartial, owned);
            else
                ctx.FindPath(p, s, gl, stepLimit, allowPartial);
            return Steps(p);
        };
        LaneSearchContext heapContext, linearContext;
        std::vector<std::unique_ptr<Edge>> owned;
        const auto heap = run(heapContext, false, owned);
        const auto linear = run(linearContext, true, owned);
        // The sizes must agree first, as the loop below indexes both lists.
        ASSERT_EQ(heap.size(), linear.size()) << "round " << round;
        for (size_t i = 0; i < heap.size(); ++i) ASSERT_EQ(heap[i], linear[i]) << "round " << round << " step " << i;
        if (!heap.empty()) ++withPath;
    }
    // Two empty paths are equal as well, so without this bound the comparison could pass while
    // testing little.
    EXPECT_GT(withPath, 300) << "the random graphs must give paths often";
}

}  // namespace
}  // namespace longhaul::test
