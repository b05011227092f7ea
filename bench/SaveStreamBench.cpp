// Writing and reading back a save stream of 10 000 tagged entries; lists of plain numbers written
// and read beside memcpy of the same bytes; saved keys loaded one at a time through the tag index
// beside a map lookup and one plain read of the whole file, at three sizes each. A table after the
// runs gives MB/s, the ratios and the exponents between the two larger sizes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/flow/GameTypes.h"
#include "game/save/SaveApi.h"
#include "game/save/SaveCollectionReaders.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveSettings.h"
#include "game/save/SaveWriter.h"
#include "platform/core/Engine.h"
#include "platform/math/Vector3.h"

namespace {

using namespace longhaul;

// Sets the number of tags, of entries written and of items reported per pass, so the three stay
// equal.
constexpr int kEntries = 10000;

void FreshEngine() {
    engine::Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench");
    longhaul::RegisterGameTypes();
}

// The tags are formatted ahead of the timed loops, which keeps that cost out of the write figures.
std::vector<std::string> Tags() {
    std::vector<std::string> tags;
    tags.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) tags.push_back("entry" + std::to_string(i));
    return tags;
}

// A mix of the values a profile holds: numbers, texts and vectors.
void WriteEntries(SaveWriter& writer, const std::vector<std::string>& tags) {
    // Indexes tags up to kEntries - 1, so the vector passed in must hold at least kEntries
    // elements.
    for (int i = 0; i < kEntries; ++i) {
        // Entry 0 is the number 0, entry 1 the text depot-1, entry 2 the vector (2, 1, 2), then
        // the cycle repeats. Over 10 000 entries that makes 3334 numbers, 3333 texts and 3333
        // vectors.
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
        // Summed over the passes, because SetBytesProcessed expects the total of the whole run and
        // not the size of one pass.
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
            // Counting the values that are not null gives the loop a result that depends on each
            // read, which DoNotOptimize then keeps alive.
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
    // This benchmark works on a file identifier instead of SaveLocation::Memory, so its time
    // includes what the file storage costs.
    const SaveSettings settings = SaveSettings::FromIdentifier("bench/stream.sav");
    {
        // The inner scope destroys the setup writer before the timed loop opens others on the same
        // settings.
        SaveWriter writer(settings);
        WriteEntries(writer, tags);
        writer.Commit(false);
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        SaveWriter writer(settings);
        // The tag is entry5000, which the setup has already written. As 5000 % 3 is 2, it held a
        // vector there, so the pass writes a number under a tag that first carried another type.
        writer.Write(int32_t{7}, tags[kEntries / 2]);
        writer.Save();
        bytes += writer.storage().Length();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_MergeOneEntryIntoAFile)->Unit(benchmark::kMillisecond);

// --- lists of plain numbers -----------------------------------------------------------------

std::vector<int32_t> Numbers(int64_t count) {
    std::vector<int32_t> numbers(static_cast<std::size_t>(count));
    // The product is computed as size_t and then narrowed. At the largest size used here, 1 000
    // 000, the last value is 6 999 993, well within int32_t.
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<int32_t>(i * 7);
    return numbers;
}

void BM_WriteIntList(benchmark::State& state) {
    FreshEngine();
    const auto numbers = Numbers(state.range(0));
    const SaveSettings settings(SaveLocation::Memory);
    for (auto _ : state) {
        SaveWriter writer(settings);
        writer.WriteList(numbers, "list");
        benchmark::DoNotOptimize(writer.storage().Length());
    }
    // Counts the four bytes of each number and leaves out the tag and whatever else the stream
    // adds, so MB/s divides the same byte count as BM_MemcpyIntList: 4 000 000 per pass at the
    // largest size.
    state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_WriteIntList)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_ReadIntList(benchmark::State& state) {
    FreshEngine();
    const auto numbers = Numbers(state.range(0));
    const SaveSettings settings(SaveLocation::Memory);
    SaveWriter writer(settings);
    writer.WriteList(numbers, "list");
    const std::vector<uint8_t> stream = writer.storage().ReadAllBytes();
    // One reader: each read finds the entry again from the start of the stream.
    SaveReader reader(stream, settings);
    for (auto _ : state) {
        const std::vector<int32_t> back = reader.ReadList<int32_t>("list");
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_ReadIntList)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Baseline of both: the list's bytes copied into a fresh buffer (allocated, not cleared, as the
// writer's and the reader's are).
void BM_MemcpyIntList(benchmark::State& state) {
    const auto numbers = Numbers(state.range(0));
    const std::size_t bytes = numbers.size() * sizeof(int32_t);
    for (auto _ : state) {
        // Plain new[] leaves the bytes uninitialised, whereas std::make_unique would zero them and
        // add a second pass over the buffer to the baseline.
        std::unique_ptr<uint8_t[]> out(new uint8_t[bytes]);
        std::memcpy(out.get(), numbers.data(), bytes);
        benchmark::DoNotOptimize(out.get());
        // Makes the compiler treat the copied bytes as observed, so it cannot drop the memcpy into
        // a buffer that is never read.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyIntList)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// --- keys loaded one at a time ------------------------------------------------------------------

std::string KeyTag(int64_t i) { return "key" + std::to_string(i); }

// A file of `count` int entries, written in one save.
std::string WriteKeyFile(int64_t count) {
    FreshEngine();
    // The count is part of the name, as in bench/keys100.sav, so the sizes do not overwrite each
    // other's file.
    const std::string file = "bench/keys" + std::to_string(count) + ".sav";
    SaveWriter writer(SaveSettings::FromIdentifier(file));
    for (int64_t i = 0; i < count; ++i) writer.Write(static_cast<int32_t>(i), KeyTag(i));
    writer.Commit(false);
    return file;
}

// Gives strings such as bench/keys100.sav?tag=key0, one for each key that WriteKeyFile wrote with
// the same count. They are built before timing, so the loops do not pay for the concatenation.
std::vector<std::string> KeyIdentifiers(const std::string& file, int64_t count) {
    std::vector<std::string> identifiers;
    for (int64_t i = 0; i < count; ++i) identifiers.push_back(file + "?tag=" + KeyTag(i));
    return identifiers;
}

void BM_LoadKeysWithTagIndex(benchmark::State& state) {
    const std::string file = WriteKeyFile(state.range(0));
    const auto identifiers = KeyIdentifiers(file, state.range(0));
    // Runs after the file is written and before the loop, so the cost of building the index is not
    // in the reported time.
    SaveApi::BuildTagIndex(file);
    for (auto _ : state) {
        int64_t sum = 0;
        // With each key loaded correctly the sum is count * (count - 1) / 2, for example 4950 for
        // 100 keys.
        for (const std::string& identifier : identifiers) sum += SaveApi::Load<int32_t>(identifier);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadKeysWithTagIndex)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Without the index every load reads the file and scans it from its start.
void BM_LoadKeysWithoutTagIndex(benchmark::State& state) {
    const std::string file = WriteKeyFile(state.range(0));
    const auto identifiers = KeyIdentifiers(file, state.range(0));
    for (auto _ : state) {
        int64_t sum = 0;
        for (const std::string& identifier : identifiers) sum += SaveApi::Load<int32_t>(identifier);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadKeysWithoutTagIndex)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Baselines: a plain map lookup per key, and one plain read of the whole file.
void BM_MapLookupKeys(benchmark::State& state) {
    std::unordered_map<std::string, int32_t> values;
    for (int64_t i = 0; i < state.range(0); ++i) values[KeyTag(i)] = static_cast<int32_t>(i);
    std::vector<std::string> tags;
    for (int64_t i = 0; i < state.range(0); ++i) tags.push_back(KeyTag(i));
    for (auto _ : state) {
        int64_t sum = 0;
        // The result of find is dereferenced without a check, which holds because the map and the
        // tags are filled from the same KeyTag range.
        for (const std::string& tag : tags) sum += values.find(tag)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapLookupKeys)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadKeyFileOnce(benchmark::State& state) {
    const std::string file = WriteKeyFile(state.range(0));
    const std::string path = SaveSettings::FromIdentifier(file).identifier.fullPath;
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator stop the line from being parsed as a
        // function declaration.
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
    // One read of the file counts as range(0) items, so its rate is per key like that of the load
    // benchmarks.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadKeyFileOnce)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// --- the table ----------------------------------------------------------------------------------

// Keeps each run's time (ns per iteration) and MB/s, then prints them by family and size.
class TableReporter : public benchmark::ConsoleReporter {
public:
    // The base class prints its usual console lines first; the rest only collects figures for
    // PrintTable.
    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        // With repetitions the medians stand in the table, otherwise the single runs.
        for (const Run& run : reports) {
            // Benchmarks registered without Arg, such as BM_WriteStream, have an empty args text.
            // They have no size to be listed under, and std::stoll would throw on it.
            if (run.error_occurred || run.run_name.args.empty()) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Lets through single runs and the median, and drops the other aggregates such as mean
            // and standard deviation.
            if (run.run_type != Run::RT_Iteration && !median) continue;
            Result& result = results_[run.run_name.function_name][std::stoll(run.run_name.args)];
            // Once a median is stored, a single run cannot replace it. Among single runs of one
            // size the last one stands.
            if (result.median && !median) continue;
            result.median = median;
            // The adjusted time is per iteration in the run's own unit, and the multiplier is that
            // unit's count per second. A run of 2.5 ms gives 2.5 * 1e9 / 1e3 = 2 500 000 ns.
            result.ns = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // The counter exists only where SetBytesProcessed was called; the key benchmarks
            // report items instead and show 0 MB/s.
            const auto bytes = run.counters.find("bytes_per_second");
            result.mbPerSecond = bytes == run.counters.end() ? 0.0 : bytes->second.value / 1e6;
        }
    }

    void PrintTable() const {
        std::printf("\n%-28s %9s %14s %10s %14s %9s\n", "operation", "size", "time (us)", "MB/s", "vs baseline",
                    "exponent");
        // Maps a family to the one it is divided by. The names must equal the benchmark function
        // names, or the ratio column stays blank, as it does for the baselines themselves.
        const std::map<std::string, std::string> baselines = {
            {"BM_WriteIntList", "BM_MemcpyIntList"},
            {"BM_ReadIntList", "BM_MemcpyIntList"},
            {"BM_LoadKeysWithTagIndex", "BM_MapLookupKeys"},
            {"BM_LoadKeysWithoutTagIndex", "BM_ReadKeyFileOnce"},
        };
        for (const auto& [family, sizes] : results_) {
            const auto base = baselines.find(family);
            const std::map<int64_t, Result>* baseSizes = nullptr;
            // Stays null when the baseline has no results, for instance because a filter on the
            // command line left it out; the table then prints without ratios.
            if (base != baselines.end() && results_.count(base->second)) baseSizes = &results_.at(base->second);
            double exponent = 0.0;
            if (sizes.size() >= 2) {
                const auto last = std::prev(sizes.end());
                const auto before = std::prev(last);
                // The slope between the two largest sizes on a log-log scale, taken from the end
                // of the map because its keys ascend. From 1000 to 10 000 keys, a time that grows
                // tenfold gives 1 and one that grows a hundredfold gives 2.
                exponent = std::log(last->second.ns / before->second.ns) /
                           std::log(static_cast<double>(last->first) / static_cast<double>(before->first));
            }
            for (const auto& [size, result] : sizes) {
                char ratio[32] = "";
                if (baseSizes && baseSizes->count(size)) {
                    // Time over baseline time at the same size, so above 1 means slower: 300 ns
                    // against 200 ns prints 1.50x.
                    std::snprintf(ratio, sizeof ratio, "%.2fx", result.ns / baseSizes->at(size).ns);
                }
                const bool lastSize = size == std::prev(sizes.end())->first;
                char exponentText[16] = "";
                // The exponent belongs to the family as a whole, so it appears once, on the row of
                // the largest size.
                if (lastSize && sizes.size() >= 2) std::snprintf(exponentText, sizeof exponentText, "%.3f", exponent);
                std::printf("%-28s %9lld %14.1f %10.0f %14s %9s\n", family.c_str(), static_cast<long long>(size),
                            result.ns / 1e3, result.mbPerSecond, ratio, exponentText);
            }
        }
        std::printf("(vs baseline: write and read against memcpy, loads through the index against a map lookup,\n"
                    " loads without the index against one plain read of the whole file; exponent between the two\n"
                    " larger sizes)\n");
    }

private:
    // The median flag starts false, so the first accepted run of a size is stored whether or not
    // it is a median.
    struct Result {
        double ns = 0.0;
        double mbPerSecond = 0.0;
        bool median = false;
    };
    // Function name, then size. The inner keys are numbers and not text, so sizes sort by value,
    // which the exponent in PrintTable depends on.
    std::map<std::string, std::map<int64_t, Result>> results_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows from argv, so anything left is an unknown
    // argument and ends the program with 1 before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Has to follow the run, because ReportRuns fills the results while the benchmarks execute.
    reporter.PrintTable();
    benchmark::Shutdown();
    return 0;
}
