// A long game: a new career's game scene run for half an hour of game time at 1/30 s frames (the
// lapse session's career, which stands at the depot once its session is over, with the traffic,
// the clock, the weather and the autosave going on), in chunks of five minutes. Each chunk prints
// what a frame cost and what the game holds at its end, so that anything that piles up with play
// time shows as a growing column:
//   LONGHAUL_LONG_RUN_SECONDS=1800 LONGHAUL_LONG_RUN_CHUNK=300 build/release/LongRunBench
// (those are the defaults; the game's draws are seeded, so two runs print the same counts).
// LONGHAUL_LONG_RUN_CARS=1 adds, per chunk, where the road network's cars stand or drive (100 m
// cells).
#include <benchmark/benchmark.h>
#include <cxxabi.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/flow/GameManager.h"
#include "game/traffic/PlayerRoadAgent.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/traffic/WaypointBarrier.h"
#include "game/traffic/TrafficVehicle.h"
#include <cmath>
#include "game/traffic/cars/TrafficCarManager.h"
#include "platform/core/MonoBehaviour.h"
#include "platform/core/ObjectRegistry.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/time/PlayerLoop.h"
#include "support/NewCareer.h"

namespace {

using namespace engine;

constexpr double kFrame = 1.0 / 30.0;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string TypeName(const MonoBehaviour* owner) {
    if (!owner) return "(none)";
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(typeid(*owner).name(), nullptr, nullptr, &status),
                                                     &std::free);
    std::string text = status == 0 && name ? name.get() : typeid(*owner).name();
    if (const size_t colon = text.rfind("::"); colon != std::string::npos) text.erase(0, colon + 2);
    return text;
}

struct Chunk {
    double endTime = 0;
    double cpuPerFrameMs = 0;
    double residentMb = 0;
    size_t objects = 0;
    size_t behaviours = 0;
    size_t coroutines = 0;
    std::map<std::string, int> coroutinesByName;
    PhysicsWorld::Stats physics;
    uint64_t messagesInChunk = 0;
    int roadCars = 0;
    int parkedCars = 0;
    size_t laneCars = 0;
    int laneCarsFree = 0;
};

Chunk Measure(double cpuSeconds, int frames, uint64_t messagesBefore) {
    Chunk c;
    c.endTime = Time::timeAsDouble();
    c.cpuPerFrameMs = cpuSeconds * 1000.0 / frames;
    c.residentMb = ResidentMegabytes();
    c.objects = ObjectRegistry::LiveCount();
    c.behaviours = PlayerLoop::activeBehaviourCount();
    c.coroutines = PlayerLoop::runningCoroutineCount();
    PlayerLoop::ForEachRunningCoroutine([&c](const MonoBehaviour* owner, const std::string& name) {
        ++c.coroutinesByName[TypeName(owner) + (name.empty() ? "" : ":" + name)];
    });
    c.physics = PhysicsWorld::Get().stats();
    c.messagesInChunk = c.physics.messagesDelivered - messagesBefore;
    if (Ref<longhaul::TrafficManager> traffic = longhaul::TrafficManager::GetInstance()) {
        c.roadCars = traffic->ActiveVehicleCount();
        c.parkedCars = traffic->ParkedVehicleCount();
        if (std::getenv("LONGHAUL_LONG_RUN_CARS")) {
            std::map<std::string, int> where;
            for (const auto& v : traffic->vehicles) {
                if (!v || !v->active) continue;
                const Vector3 p = v->position();
                char key[96];
                std::snprintf(key, sizeof key, "%s (%.0f, %.0f) %s", v->speed < 0.5f ? "standing" : "moving",
                              std::round(p.x / 100) * 100, std::round(p.z / 100) * 100, v->stopWaypoint ? "stop" : "");
                ++where[key];
            }
            for (auto& [k, n] : where) std::printf("   cars %3d %s\n", n, k.c_str());
            // What each queue waits for: the car at its head (followed through the cars ahead).
            std::map<std::string, int> heads;
            for (const auto& v : traffic->vehicles) {
                if (!v || !v->active || v->measuredSpeed >= 0.1f) continue;
                const longhaul::PathFollowerAgent* head = v.get();
                for (int i = 0; i < 500 && head->agentAhead; ++i) head = head->agentAhead.get();
                const Vector3 p = head->position();
                const bool barrier = head->stopWaypoint && longhaul::PathFollowerAgent::BarrierAt(*head->stopWaypoint);
                char key[160];
                std::snprintf(key, sizeof key, "%s at (%.0f, %.0f)%s%s%s", head == v.get() ? "standing" : "queued behind",
                              p.x, p.z, head->stopWaypoint ? " stop" : "", barrier ? " barrier" : "",
                              typeid(*head) == typeid(longhaul::PlayerRoadAgent) ? " (player)" : "");
                ++heads[key];
            }
            for (auto& [k, n] : heads) std::printf("   standing %3d %s\n", n, k.c_str());
        }
    }
    if (longhaul::cars::TrafficCarManager* cars = longhaul::cars::TrafficCarManager::Instance()) c.laneCars = cars->CarCount();
    return c;
}

void Print(const Chunk& c) {
    std::printf("t %6.0f s  cpu/frame %6.2f ms  rss %6.1f MB  objects %6zu  behaviours %5zu  coroutines %4zu  "
                "bodies %3d (awake %3d, kinematic %3d)  colliders %5d  manifolds %4d  pairs %4d  messages %8llu  "
                "road cars %3d (parked %3d)  lane cars %3zu\n",
                c.endTime, c.cpuPerFrameMs, c.residentMb, c.objects, c.behaviours, c.coroutines, c.physics.bodies,
                c.physics.awake, c.physics.kinematic, c.physics.colliders, c.physics.manifolds, c.physics.contactPairs,
                static_cast<unsigned long long>(c.messagesInChunk), c.roadCars, c.parkedCars, c.laneCars);
}

// The coroutine names whose count changed between the first and the last chunk.
void PrintCoroutineChange(const Chunk& first, const Chunk& last) {
    std::map<std::string, std::pair<int, int>> all;
    for (const auto& [name, n] : first.coroutinesByName) all[name].first = n;
    for (const auto& [name, n] : last.coroutinesByName) all[name].second = n;
    std::printf("coroutines by owner and name (first chunk -> last chunk):\n");
    for (const auto& [name, counts] : all) {
        std::printf("  %-60s %4d -> %4d%s\n", name.c_str(), counts.first, counts.second,
                    counts.first != counts.second ? "  *" : "");
    }
}

double EnvSeconds(const char* name, double fallback) {
    const char* text = std::getenv(name);
    const double value = text ? std::atof(text) : fallback;
    return value > 0 ? value : fallback;
}

void BM_LongRun(benchmark::State& state) {
    const double seconds = EnvSeconds("LONGHAUL_LONG_RUN_SECONDS", 1800);
    const double chunkSeconds = EnvSeconds("LONGHAUL_LONG_RUN_CHUNK", 300);
    for (auto _ : state) {
        longhaul::GameManager::fixedSeed = 1;
        if (!bench::EnterNewCareer("longhaul-bench-long-run", kFrame, {}, longhaul::SessionRun::Lapse)) {
            state.SkipWithError("the game scene did not become ready");
            return;
        }
        const int framesPerChunk = int(chunkSeconds / kFrame + 0.5);
        const int chunks = std::max(2, int(seconds / chunkSeconds + 0.5));
        std::vector<Chunk> results;
        for (int k = 0; k < chunks; ++k) {
            const uint64_t messagesBefore = PhysicsWorld::Get().stats().messagesDelivered;
            const double cpuBefore = CpuSeconds();
            for (int i = 0; i < framesPerChunk; ++i) PlayerLoop::RunFrame(kFrame);
            results.push_back(Measure(CpuSeconds() - cpuBefore, framesPerChunk, messagesBefore));
            Print(results.back());
            std::fflush(stdout);
        }
        PrintCoroutineChange(results.front(), results.back());
        const Chunk& first = results.front();
        const Chunk& second = results[1];
        const Chunk& last = results.back();
        state.counters["first_ms"] = first.cpuPerFrameMs;
        state.counters["last_ms"] = last.cpuPerFrameMs;
        // The goal: the last chunk costs at most 1.3 times the first.
        state.counters["last_over_first"] = last.cpuPerFrameMs / first.cpuPerFrameMs;
        // And the counts stay within 10 % of the second chunk's.
        state.counters["objects_over_second"] = double(last.objects) / double(second.objects);
        state.counters["coroutines_over_second"] = double(last.coroutines) / double(std::max<size_t>(1, second.coroutines));
        state.counters["road_cars_over_second"] = double(last.roadCars) / double(std::max(1, second.roadCars));
    }
}
// One long run; its chunks are printed as they end.
BENCHMARK(BM_LongRun)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
