// The player truck on the road, one frame at a time, on the longest route of the content pack's
// world: the tracker with the route guidance (lane lookup, path trim, route point rebuild, line
// redraw, shader vectors, off-road check) and the player's road agent (map matching, junction
// look-ahead, speed check).
//
// The route is found once per process: a first start of the game scene finds the two delivery
// points farthest apart; a second start parks the new career's truck at the first and requests
// the route from the truck to the second. The truck stands
// still while measured, so every frame rebuilds the whole remaining route.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/career/DeliveryPoint.h"
#include "game/career/LocationRegistry.h"
#include "game/career/PlayerProfile.h"
#include "game/career/TruckRecord.h"
#include "game/events/GameEvents.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameTypes.h"
#include "game/flow/HeadlessSession.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/world/NavigationManager.h"
#include "game/world/PlayerTruckTracker.h"
#include "game/world/WorldManager.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Application.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"
#include "support/AllocationCounter.h"
#include "support/NewCareer.h"

namespace {

using namespace longhaul;

constexpr double kFrame = 1.0 / 30.0;
constexpr int kMaxFrames = 100000;

// Starts a new career from the first scene, its truck parked at `parkAt` when given, and runs
// frames until the game scene is ready.
bool EnterGameScene(std::optional<Vector3> parkAt) {
    return bench::EnterNewCareer("longhaul-bench-guidance", kFrame, [&parkAt] {
        Ref<GameManager> manager = GameManager::GetInstance();
        if (parkAt && manager && manager->profile && !manager->profile->GetTrucks().empty()) {
            manager->profile->GetTrucks()[0]->SetPosition(*parkAt);
            parkAt.reset();
        }
    });
}

// The length of the route found from `start` to `goal` (forced, mode 0); -1 when none comes.
float SearchRoute(const Vector3& start, const Vector3& goal, const LaneRecord* lane = nullptr) {
    int announced = -1;
    HandlerToken token = GameEvents::AddOnRouteTargetChanged([&announced](int metres) { announced = metres; });
    NavigationManager::StartRouteSearch(0, lane, true, start, goal, 10.0f, 50.0f);
    for (int i = 0; i < 3000 && announced < 0; ++i) PlayerLoop::RunFrame(kFrame);
    GameEvents::RemoveOnRouteTargetChanged(token);
    return announced;
}

struct Longest {
    Vector3 start;
    Vector3 goal;
    float length = 0.0f;  // straight between the two
    std::string error;
};

const Longest& LongestRoute() {
    static const Longest longest = [] {
        Longest l;
        if (!EnterGameScene(std::nullopt)) {
            l.error = "the game scene did not become ready";
            return l;
        }
        std::vector<Vector3> points;
        if (Ref<LocationRegistry> registry = LocationRegistry::GetInstance()) {
            for (const Ref<CityLocation>& city : registry->locations)
                if (city)
                    for (const Ref<DeliveryPoint>& point : city->points)
                        if (point) points.push_back(point->markerPosition);
        }
        // The two delivery points farthest apart: the route searched in game reads only the
        // polylines of the loaded tiles, so its announced length cannot rank far routes.
        for (size_t a = 0; a < points.size(); ++a) {
            for (size_t b = 0; b < points.size(); ++b) {
                const float apart = Vector3::Distance(points[a], points[b]);
                if (apart > l.length) l = Longest{points[a], points[b], apart, {}};
            }
        }
        if (l.length <= 0.0f) l.error = "no two delivery points";
        return l;
    }();
    return longest;
}

struct Drive {
    Ref<PlayerTruckTracker> tracker;
    Ref<PlayerRoadAgent> agent;
    float routeLength = 0.0f;
    std::string error;
};

// The truck at the start of the longest route with the route to its far end.
Drive& OnLongestRoute() {
    static Drive drive = [] {
        Drive d;
        const Longest& longest = LongestRoute();
        if (!longest.error.empty()) {
            d.error = longest.error;
            return d;
        }
        if (!EnterGameScene(longest.start)) {
            d.error = "the game scene did not become ready at the route's start";
            return d;
        }
        d.tracker = PlayerTruckTracker::GetInstance();
        d.agent = d.tracker ? d.tracker->GetComponent<PlayerRoadAgent>() : nullptr;
        if (!d.tracker || !d.agent) {
            d.error = "the player truck has no tracker or no road agent";
            return d;
        }
        PlayerLoop::RunFrames(30, kFrame);  // the lane found, a respawn done
        d.routeLength = SearchRoute(PlayerTruckTracker::GetPosition(), longest.goal, d.tracker->currentLane);
        if (d.routeLength <= 0.0f) d.error = "no route from the truck to the far end";
        return d;
    }();
    return drive;
}

void Report(benchmark::State& state, long long allocations, const Drive& d) {
    state.counters["allocations_per_frame"] =
        benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    state.counters["route_metres"] = d.routeLength;
    state.counters["points_apart_metres"] = LongestRoute().length;
    if (Ref<NavigationManager> navigation = NavigationManager::GetInstance())
        state.counters["route_points"] = double(navigation->routePoints.size());
}

void BM_TrackerGuidanceFrame(benchmark::State& state) {
    Drive& d = OnLongestRoute();
    if (!d.error.empty()) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    const long long before = bench::AllocationCount();
    for (auto _ : state) {
        d.tracker->Update();
        benchmark::DoNotOptimize(NavigationManager::GetRemainingDistance());
    }
    Report(state, bench::AllocationCount() - before, d);
}
BENCHMARK(BM_TrackerGuidanceFrame)->Unit(benchmark::kMicrosecond);

void BM_PlayerAgentFrame(benchmark::State& state) {
    Drive& d = OnLongestRoute();
    if (!d.error.empty()) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    const long long before = bench::AllocationCount();
    for (auto _ : state) d.agent->Tick();
    Report(state, bench::AllocationCount() - before, d);
}
BENCHMARK(BM_PlayerAgentFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
