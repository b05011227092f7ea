// Saving a career of 20 trucks through the save store (file, id list, backup) and loading it
// back from its file; medians of repeated runs. The autosave's main-thread time (the bytes built,
// the files handed to the background writer) runs beside the synchronous save, its baseline; the
// background writes are finished outside the timed part.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "game/flow/GameTypes.h"
#include "game/career/SaveStore.h"
#include "game/career/TruckPartRecord.h"
#include "game/career/TruckRecord.h"
#include "game/flow/GameManager.h"
#include "game/events/GameEvents.h"
#include "game/save/Md5Digest.h"
#include "platform/core/Engine.h"
#include "platform/io/Application.h"
#include "platform/io/FileUtil.h"

namespace {

using namespace longhaul;

constexpr int kTrucks = 20;
constexpr int kPartsPerTruck = 6;

std::shared_ptr<PlayerProfile> FreshCareer() {
    engine::Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-savestore");
    longhaul::RegisterGameTypes();
    GameObject::Create("GameEvents")->AddComponent<GameEvents>();
    GameObject::Create("GameManager")->AddComponent<GameManager>()->config.saveVersion = 1;
    auto profile = std::make_shared<PlayerProfile>();
    profile->SetName("Bench");
    for (int i = 0; i < kTrucks; ++i) {
        auto truck = std::make_shared<TruckRecord>(Ref<TruckDefinition>());
        truck->damage = i;
        truck->fuel = 100.0f + static_cast<float>(i);
        for (int p = 0; p < kPartsPerTruck; ++p) {
            auto part = std::make_shared<TruckPartRecord>();
            part->installed = p % 2 == 0;
            truck->parts.push_back(part);
        }
        profile->trucks.push_back(truck);
    }
    return profile;
}

void BM_SaveProfileWithTwentyTrucks(benchmark::State& state) {
    const auto profile = FreshCareer();
    SaveStore& store = SaveStore::GetInstance();
    for (auto _ : state) {
        if (!store.SaveProfile(profile)) state.SkipWithError("the save failed");
    }
}
BENCHMARK(BM_SaveProfileWithTwentyTrucks)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_AutosaveMainThreadWithTwentyTrucks(benchmark::State& state) {
    const auto profile = FreshCareer();
    SaveStore& store = SaveStore::GetInstance();
    if (!store.SaveProfile(profile)) state.SkipWithError("the first save failed");
    for (auto _ : state) {
        if (!store.SaveProfileInBackground(profile)) state.SkipWithError("the save failed");
        state.PauseTiming();
        store.FinishWrites();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AutosaveMainThreadWithTwentyTrucks)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_LoadProfileWithTwentyTrucks(benchmark::State& state) {
    const auto profile = FreshCareer();
    if (!SaveStore::GetInstance().SaveProfile(profile)) state.SkipWithError("the save failed");
    for (auto _ : state) {
        auto loaded = SaveStore::LoadProfile(profile->GetId(), SaveStore::kProfileFileName, false);
        if (!loaded || loaded->GetTrucks().size() != kTrucks) state.SkipWithError("the load failed");
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_LoadProfileWithTwentyTrucks)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The digest's share of a save and of a load: the MD5 of the saved file's bytes (a little more
// than the profile entry it covers), beside the save and the load above.
void BM_ProfileDigestOfTwentyTrucks(benchmark::State& state) {
    const auto profile = FreshCareer();
    if (!SaveStore::GetInstance().SaveProfile(profile)) state.SkipWithError("the save failed");
    const auto bytes = engine::FileUtil::ReadAllBytes(std::filesystem::path(engine::Application::persistentDataPath()) /
                                                      profile->GetId() / "profile.sav");
    if (!bytes) state.SkipWithError("the file could not be read");
    for (auto _ : state) benchmark::DoNotOptimize(Md5Digest::ComputeHex(*bytes));
    state.counters["bytes"] = static_cast<double>(bytes->size());
}
BENCHMARK(BM_ProfileDigestOfTwentyTrucks)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
