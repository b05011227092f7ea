// The lane search against Boost's A* and Dijkstra on one road grid, in one run: 158 x 158
// junctions 200 m apart, one lane each way per road (99 224 lanes, 295 784 connections). Each lane
// has 21 points 10 m apart, is entered at point 1 and left at point 20, so crossing it costs 190 m;
// the Boost graph carries that cost on every arc. All searches run the same 1 000 fixed random
// pairs; each iteration times one query. The linear-scan search of the first version runs on a
// 10 000-lane part of the grid. The ratio to read: FindPath's mean time over BoostAStar's.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "game/world/LaneSearch.h"
#include "game/world/RoadGraph.h"

namespace {

using namespace longhaul;

constexpr float kSpacing = 200.0f;
// From point 1 to point 20 are 19 gaps of 10 m. This must agree with the point indices in
// MakeGrid's connections and with the 200/190 bound in Fixture::Check, or the Boost costs stop
// being comparable.
constexpr float kLaneCost = 190.0f;

// Junctions are numbered row by row. fromJunction and toJunction run parallel to tables->lanes and
// are indexed by lane id. LaneQuery hands out a pointer to view, so a grid must stay in place
// while queries use it.
struct Grid {
    int nx = 0, ny = 0;
    std::shared_ptr<RoadGraph> tables = std::make_shared<RoadGraph>();
    RoadGraphView view;
    std::vector<int> fromJunction, toJunction;

    // With nx = 158, junction 160 is column 2 of row 1, at (400, 0, 200).
    Vector3 Junction(int j) const { return Vector3(float(j % nx) * kSpacing, 0.0f, float(j / nx) * kSpacing); }
};

// Works in two passes: first all lanes are made and listed under the junction they leave, then
// they are connected. Connecting during the first pass would miss lanes that had not been added
// yet. The lane count is 2(nx - 1)ny + 2nx(ny - 1).
Grid MakeGrid(int nx, int ny) {
    Grid g;
    g.nx = nx;
    g.ny = ny;
    std::vector<std::vector<int>> leaving(size_t(nx * ny));
    auto addLane = [&](int a, int b) {
        // The id is the lane's index in the table. The junction lists, the Boost vertices and the
        // random pairs all rely on this.
        LaneRecord lane(int(g.tables->lanes.size()));
        lane.startPoint = g.Junction(a);
        lane.endPoint = g.Junction(b);
        lane.endDirection = (lane.endPoint - lane.startPoint).normalized();
        leaving[size_t(a)].push_back(lane.id);
        g.fromJunction.push_back(a);
        g.toJunction.push_back(b);
        g.tables->lanes.push_back(lane);
    };
    for (int y = 0; y < ny; ++y)
        for (int x = 0; x < nx; ++x) {
            const int j = y * nx + x;
            if (x + 1 < nx) addLane(j, j + 1), addLane(j + 1, j);
            if (y + 1 < ny) addLane(j, j + nx), addLane(j + nx, j);
        }
    for (LaneRecord& lane : g.tables->lanes)
        for (int next : leaving[size_t(g.toJunction[size_t(lane.id)])])
            if (g.toJunction[size_t(next)] != g.fromJunction[size_t(lane.id)]) lane.connections.push_back({next, 20, 1});
    g.view = RoadGraphView::FromTables(g.tables, {});
    return g;
}

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, float>>;
using Vertex = boost::graph_traits<BoostGraph>::vertex_descriptor;

// Lanes become vertices and connections become arcs, with the lane id as vertex number, so both
// searches answer the same start and goal ids.
BoostGraph MakeBoostGraph(const Grid& g) {
    BoostGraph graph(g.tables->lanes.size());
    for (const LaneRecord& lane : g.tables->lanes)
        for (const LaneConnection& c : lane.connections) boost::add_edge(Vertex(lane.id), Vertex(c.targetLaneId), kLaneCost, graph);
    return graph;
}

struct Pair {
    int start, goal;
};

// Needs at least two lanes, otherwise the loop cannot end. The generator's sequence is fixed by
// the C++ standard but the distribution's is not, so another standard library may draw other pairs
// from the same seed.
std::vector<Pair> MakePairs(const Grid& g, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> lane(0, int(g.tables->lanes.size()) - 1);
    std::vector<Pair> pairs;
    while (int(pairs.size()) < count) {
        Pair p{lane(random), lane(random)};
        if (p.start != p.goal) pairs.push_back(p);
    }
    return pairs;
}

// The path points to steps and nodes of the latest search. Read it before the next Run, which
// releases the context's nodes first.
struct LaneQuery {
    LaneSearchContext context;
    LanePath path;

    // One search; the path's cost, or a negative value without a path.
    float Run(const Grid& g, const Pair& p, int stepLimit, bool reference);
};

// The first version's search: open edges and closed nodes in plain lists, scanned.
void LinearFindPath(LanePath& path, std::vector<SearchNode<LaneRecord>*> starts, std::vector<SearchNode<LaneRecord>*> goals,
                    int stepLimit, std::vector<std::unique_ptr<SearchEdge<LaneRecord>>>& owned) {
    std::vector<SearchEdge<LaneRecord>*> open;
    std::vector<SearchNode<LaneRecord>*> closed;
    // Cleared first, so that the early return below reports "no path" as an empty path.
    path.clear();
    SearchNode<LaneRecord>* current = starts[0];
    bool reached = RouteSearch::ContainsGoal(goals, *current);
    for (int steps = 0; stepLimit >= 1 && !reached;) {
        closed.push_back(current);
        current->Expand();
        // An edge is dropped if its lane was already closed from the same or an earlier entry
        // point, since that visit covers the rest of the lane. On this grid lanes are entered at
        // point 1, so a closed lane is not opened again.
        for (auto* e : current->edges) {
            bool dropped = false;
            for (auto* c : closed)
                if (c->payload == e->to->payload &&
                    static_cast<LaneSearchNode*>(c)->startPointIndex <= static_cast<LaneSearchNode*>(e->to)->startPointIndex)
                    dropped = true;
            if (!dropped) open.push_back(e);
        }
        if (open.empty()) return;
        size_t best = 0;
        // The strict comparison lets the edge that was added first win a tie.
        for (size_t i = 1; i < open.size(); ++i)
            if (open[i]->to->score < open[best]->to->score) best = i;
        auto* chosen = open[best];
        current = chosen->to;
        current->cameFrom = chosen;
        // Removes the chosen edge together with its rivals into the same lane. Going from the back
        // keeps the indices still to be visited valid after an erase.
        for (size_t i = open.size(); i-- > 0;)
            if (open[i]->to->payload == current->payload) open.erase(open.begin() + std::ptrdiff_t(i));
        reached = RouteSearch::ContainsGoal(goals, *current);
        if (++steps >= stepLimit) break;
    }
    // Tested again because the loop also ends at the step limit, or is not entered at all when the
    // limit is below 1.
    if (RouteSearch::ContainsGoal(goals, *current)) current->BuildPath(path, owned);
}

float LaneQuery::Run(const Grid& g, const Pair& p, int stepLimit, bool reference) {
    context.SetView(&g.view);
    context.ReleaseAll();
    // The heuristic aims at the goal lane's start point, the same point BoostQuery measures to, so
    // the two searches are guided alike.
    const Vector3 goal = g.tables->lanes[size_t(p.goal)].startPoint;
    LaneSearchNode* start = context.Make(&g.tables->lanes[size_t(p.start)], 0.0f, goal);
    // The start counts as entered at point 1, like lanes reached through a connection, so leaving
    // it also costs the full 190 m.
    start->startPointIndex = 1;
    LaneSearchNode* target = context.Make(&g.tables->lanes[size_t(p.goal)], 0.0f, goal);
    target->targetPointIndex = 20;
    std::vector<SearchNode<LaneRecord>*> starts{start}, goals{target};
    static std::vector<std::unique_ptr<SearchEdge<LaneRecord>>> owned;
    if (reference)
        LinearFindPath(path, starts, goals, stepLimit, owned);
    else
        context.FindPath(path, starts, goals, stepLimit, false);
    // MakePairs gives different lanes for start and goal, so a found path has at least one step;
    // three steps sum to 570. Costs are not negative, which leaves -1 free to mean "no path".
    if (path.empty()) return -1.0f;
    float cost = 0.0f;
    for (auto* e : path) cost += e->cost;
    return cost;
}

// Boost's searches offer no early exit, so the visitor throws this to leave them once the goal is
// taken from the queue.
struct FoundGoal {};

// Records every vertex it touches (for the reset of the next query) and stops at the goal; the
// same visitor serves A* and Dijkstra through their default visitor bases.
template <class Base>
struct StopAtGoalVisitor : Base {
    Vertex goal;
    // Boost passes visitors by value; with pointers, the copies write to the same list and
    // counter.
    std::vector<Vertex>* touched;
    long long* expanded;
    void examine_vertex(Vertex v, const BoostGraph&) const {
        ++*expanded;
        // Stops when the goal is examined, not when it is discovered: a cheaper way to it may
        // still turn up while it waits in the queue.
        if (v == goal) throw FoundGoal{};
    }
    void discover_vertex(Vertex v, const BoostGraph&) const { touched->push_back(v); }
};
using StopAtGoal = StopAtGoalVisitor<boost::default_astar_visitor>;
using StopAtGoalDijkstra = StopAtGoalVisitor<boost::default_dijkstra_visitor>;

// Property maps allocated once; each query resets only what the previous one touched.
struct BoostQuery {
    explicit BoostQuery(size_t n)
        : distance(n, std::numeric_limits<float>::infinity()), cost(n, std::numeric_limits<float>::infinity()),
          predecessor(n), color(n, boost::white_color) {
        for (size_t i = 0; i < n; ++i) predecessor[i] = Vertex(i);
    }
    // Restores the constructor's values for the touched vertices, so a short query does not pay
    // for all 99 224. The start can be listed twice, which does no harm because constants are
    // written. The expansion counter is left alone and adds up over queries.
    void Reset() {
        for (Vertex v : touched) {
            distance[v] = cost[v] = std::numeric_limits<float>::infinity();
            predecessor[v] = v;
            color[v] = boost::white_color;
        }
        touched.clear();
    }
    float Run(const BoostGraph& graph, const Grid& g, const Pair& p, bool astar) {
        Reset();
        const Vertex s = Vertex(p.start), t = Vertex(p.goal);
        const Vector3 goal = g.tables->lanes[size_t(p.goal)].startPoint;
        auto h = [&](Vertex v) { return float(Vector3::Distance(g.tables->lanes[size_t(v)].startPoint, goal)); };
        // The no_init variants leave the maps as they are, so the start's distance and A* rank
        // must be set here. Dijkstra does not read the rank.
        distance[s] = 0.0f;
        cost[s] = astar ? h(s) : 0.0f;
        touched.push_back(s);
        const auto index = boost::get(boost::vertex_index, graph);
        const auto weight = boost::get(boost::edge_weight, graph);
        const auto pm = boost::make_iterator_property_map(predecessor.begin(), index);
        const auto dm = boost::make_iterator_property_map(distance.begin(), index);
        const auto cm = boost::make_iterator_property_map(cost.begin(), index);
        const auto colm = boost::make_iterator_property_map(color.begin(), index);
        try {
            if (astar) {
                struct Heuristic : boost::astar_heuristic<BoostGraph, float> {
                    // Boost copies the heuristic, and the copies keep pointing at f, which lives
                    // until the search returns or throws.
                    const std::function<float(Vertex)>* f;
                    float operator()(Vertex v) const { return (*f)(v); }
                } heuristic;
                const std::function<float(Vertex)> f = h;
                heuristic.f = &f;
                StopAtGoal vis;
                vis.goal = t;
                vis.touched = &touched;
                vis.expanded = &expanded;
                // A* takes the rank map before the distance map. Both have the same type, so
                // swapping them would still compile.
                boost::astar_search_no_init(graph, s, heuristic, vis, pm, cm, dm, weight, colm, index, std::less<float>(),
                                            boost::closed_plus<float>(), std::numeric_limits<float>::infinity(), 0.0f);
            } else {
                StopAtGoalDijkstra vis;
                vis.goal = t;
                vis.touched = &touched;
                vis.expanded = &expanded;
                boost::dijkstra_shortest_paths_no_init(graph, s, pm, dm, weight, index, std::less<float>(),
                                                       boost::closed_plus<float>(), 0.0f, vis, colm);
            }
        } catch (const FoundGoal&) {
            // The normal way out: the distance map now holds the summed arc costs to the goal.
            // Falling past the try block means that the queue ran empty without reaching it.
            return distance[t];
        }
        return -1.0f;
    }

    std::vector<float> distance, cost;
    std::vector<Vertex> predecessor;
    std::vector<boost::default_color_type> color;
    std::vector<Vertex> touched;
    long long expanded = 0;
};

// Members are initialised in the order declared, and graphs and pairs are built from the grid
// above them, so keep that order. The smaller part has 50 x 51 junctions, which makes 9 998 lanes.
struct Fixture {
    Grid grid = MakeGrid(158, 158);
    BoostGraph graph = MakeBoostGraph(grid);
    std::vector<Pair> pairs = MakePairs(grid, 1000, 20261227);
    Grid part = MakeGrid(50, 51);
    BoostGraph partGraph = MakeBoostGraph(part);
    std::vector<Pair> partPairs = MakePairs(part, 1000, 7);

    Fixture() { Check(); }

    // Every FindPath path is a chain of connected lanes from the start to the goal. Its cost is
    // at least Dijkstra's optimum C* and at most 200/190 C*: the heuristic is the straight line
    // of 200 m per junction step, while crossing a lane costs 190 m, so it is (200/190) h' for a
    // consistent h' (190 m per straight-line junction step never exceeds an arc's cost), and a
    // best-first search on an inflated consistent heuristic that never reopens a closed lane
    // stays within that factor of the optimum.
    void Check() {
        LaneQuery lane;
        BoostQuery dijkstra(grid.tables->lanes.size());
        int failsAtGameLimit = 0;
        // A digest of every path's lanes in order: equal digests, equal routes.
        std::uint64_t digest = 1469598103934665603ull;
        for (const Pair& p : pairs) {
            const float cost = lane.Run(grid, p, int(grid.tables->lanes.size()), false);
            // Paths run from goal to start, so the lanes are mixed in that order. Multiplying
            // after each XOR makes the digest depend on the order as well as on the ids.
            for (const auto* step : lane.path) digest = (digest ^ std::uint64_t(step->to->payload->id)) * 1099511628211ull;
            const float optimum = dijkstra.Run(graph, grid, p, false);
            if (cost < 0.0f || optimum < 0.0f) std::fprintf(stderr, "no path %d -> %d\n", p.start, p.goal), std::abort();
            if (lane.path.back()->from->payload->id != p.start || lane.path.front()->to->payload->id != p.goal) std::abort();
            for (size_t i = 0; i + 1 < lane.path.size(); ++i) {
                // Neighbouring steps must share the very same node, not just the same lane.
                if (lane.path[i]->from != lane.path[i + 1]->to) std::abort();
                if (!lane.path[i]->from->payload->HasConnectionTo(lane.path[i]->to->payload->id)) std::abort();
            }
            // Costs are multiples of 190, so the bound demands the exact optimum up to 18 arcs (18
            // x 200 = 3600, below 19 x 190 = 3610). From 19 arcs on, one extra lane can pass: 19 x
            // 200 = 20 x 190 = 3800. The 0.01 absorbs float rounding.
            if (cost < optimum - 1e-2f || cost > optimum * (200.0f / 190.0f) + 1e-2f) {
                std::fprintf(stderr, "cost %g outside [%g, %g]\n", cost, optimum, optimum * 200.0f / 190.0f);
                std::abort();
            }
            // This second search overwrites lane.path, so it has to come after the checks. Running
            // out of steps is counted here, not treated as an error.
            if (lane.Run(grid, p, 10000, false) < 0.0f) ++failsAtGameLimit;
        }
        std::fprintf(stderr, "pairs without a path at the game's step limit of 10000: %d of %zu\n", failsAtGameLimit, pairs.size());
        std::fprintf(stderr, "path digest: %016llx\n", static_cast<unsigned long long>(digest));
    }
};

// Built and checked on first use, then shared. The benchmarks call this before their timed loops,
// so the set-up does not count.
Fixture& Data() {
    static Fixture fixture;
    return fixture;
}

void FindPathHeap(benchmark::State& state) {
    Fixture& f = Data();
    LaneQuery q;
    size_t i = 0;
    double cost = 0, expanded = 0;
    for (auto _ : state) {
        const Pair& p = f.pairs[i++ % f.pairs.size()];
        cost += q.Run(f.grid, p, int(f.grid.tables->lanes.size()), false);
        // Added after each query, whereas BoostQuery keeps its own running total; both are then
        // averaged per iteration.
        expanded += q.context.scratch.expanded;
    }
    state.counters["expanded"] = benchmark::Counter(expanded, benchmark::Counter::kAvgIterations);
    state.counters["cost"] = benchmark::Counter(cost, benchmark::Counter::kAvgIterations);
}

void BoostQueryBench(benchmark::State& state, bool astar) {
    Fixture& f = Data();
    // Made once outside the loop, so allocating the maps is not timed, but resetting the touched
    // entries is part of each query.
    BoostQuery q(f.grid.tables->lanes.size());
    size_t i = 0;
    double cost = 0;
    for (auto _ : state) cost += q.Run(f.graph, f.grid, f.pairs[i++ % f.pairs.size()], astar);
    state.counters["expanded"] = benchmark::Counter(double(q.expanded), benchmark::Counter::kAvgIterations);
    state.counters["cost"] = benchmark::Counter(cost, benchmark::Counter::kAvgIterations);
}

void BoostAStar(benchmark::State& state) { BoostQueryBench(state, true); }
void BoostDijkstra(benchmark::State& state) { BoostQueryBench(state, false); }

void LinearReferenceOnPart(benchmark::State& state) {
    Fixture& f = Data();
    LaneQuery q;
    size_t i = 0;
    double cost = 0;
    for (auto _ : state) cost += q.Run(f.part, f.partPairs[i++ % f.partPairs.size()], int(f.part.tables->lanes.size()), true);
    state.counters["cost"] = benchmark::Counter(cost, benchmark::Counter::kAvgIterations);
}

void FindPathHeapOnPart(benchmark::State& state) {
    Fixture& f = Data();
    LaneQuery q;
    size_t i = 0;
    for (auto _ : state) q.Run(f.part, f.partPairs[i++ % f.partPairs.size()], int(f.part.tables->lanes.size()), false);
}

// 1000 iterations match the 1000 pairs, so the three full-grid searches run each pair once and
// their means cover the same queries.
BENCHMARK(FindPathHeap)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoostAStar)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoostDijkstra)->Iterations(1000)->Unit(benchmark::kMicrosecond);
// With 100 iterations the linear search covers the first 100 part pairs, while the heap search
// below averages over all 1000.
BENCHMARK(LinearReferenceOnPart)->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(FindPathHeapOnPart)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
