// Writing and reading back a save stream of 10 000 tagged entries.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/flow/GameTypes.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveSettings.h"
#include "game/save/SaveWriter.h"
#include "platform/core/Engine.h"
#include "platform/math/Vector3.h"

namespace {

using namespace longhaul;

constexpr int kEntries = 10000;

void FreshEngine() {
    engine::Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench");
    longhaul::RegisterGameTypes();
}

std::vector<std::string> Tags() {
    std::vector<std::string> tags;
    tags.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) tags.push_back("entry" + std::to_string(i));
    return tags;
}

// A mix of the values a profile holds: numbers, texts and vectors.
void WriteEntries(SaveWriter& writer, const std::vector<std::string>& tags) {
    for (int i = 0; i < kEntries; ++i) {
        switch (i % 3) {
            case 0:
                writer.Write(int32_t{i}, tags[i]);
                break;
            case 1:
                writer.Write(std::string("depot-") + std::to_string(i), tags[i]);
                break;
            default:
                writer.Write(engine::Vector3(float(i), 1.0f, 2.0f), tags[i]);
                break;
        }
    }
}

void BM_WriteStream(benchmark::State& state) {
    FreshEngine();
    const auto tags = Tags();
    const SaveSettings settings(SaveLocation::Memory);
    int64_t bytes = 0;
    for (auto _ : state) {
        SaveWriter writer(settings);
        WriteEntries(writer, tags);
        bytes += writer.storage().Length();
        benchmark::DoNotOptimize(writer.storage().Length());
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_WriteStream)->Unit(benchmark::kMillisecond);

void BM_ReadStreamBack(benchmark::State& state) {
    FreshEngine();
    const auto tags = Tags();
    const SaveSettings settings(SaveLocation::Memory);
    SaveWriter writer(settings);
    WriteEntries(writer, tags);
    const std::vector<uint8_t> stream = writer.storage().ReadAllBytes();
    int64_t bytes = 0;
    for (auto _ : state) {
        SaveReader reader(stream, settings);
        int64_t sum = 0;
        // One walk over the stream, reading every entry's value where it stands.
        while (reader.NextTag()) {
            const Value value = reader.ReadObject();
            sum += value.IsNull() ? 0 : 1;
        }
        benchmark::DoNotOptimize(sum);
        bytes += static_cast<int64_t>(stream.size());
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ReadStreamBack)->Unit(benchmark::kMillisecond);

void BM_MergeOneEntryIntoAFile(benchmark::State& state) {
    FreshEngine();
    const auto tags = Tags();
    const SaveSettings settings = SaveSettings::FromIdentifier("bench/stream.sav");
    {
        SaveWriter writer(settings);
        WriteEntries(writer, tags);
        writer.Commit(false);
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        SaveWriter writer(settings);
        writer.Write(int32_t{7}, tags[kEntries / 2]);
        writer.Save();
        bytes += writer.storage().Length();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MergeOneEntryIntoAFile)->Unit(benchmark::kMillisecond);

}  // namespace
