// Saving and loading a record of a 10 000-element list and a 1 000-entry dictionary, against
// writing and parsing the same data as JSON text.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/save/SaveCollectionReaders.h"
#include "game/flow/GameTypes.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveSettings.h"
#include "game/save/SaveWriter.h"
#include "platform/core/Engine.h"

namespace {

using namespace longhaul;

// The payload that both the save stream and the JSON benchmarks carry, so their times compare the
// same data.
struct Record {
    std::vector<int32_t> odometer;
    engine::Dictionary<std::string, int32_t> deliveries;
};

// Each call builds equal contents: the list runs 0, 7, 14 up to 69993, and the keys depot-0 to
// depot-999 are distinct, so no Add meets a key that is already there.
Record MakeRecord() {
    Record record;
    for (int i = 0; i < 10000; ++i) record.odometer.push_back(i * 7);
    for (int i = 0; i < 1000; ++i) record.deliveries.Add("depot-" + std::to_string(i), i);
    return record;
}

void FreshEngine() {
    engine::Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench");
    longhaul::RegisterGameTypes();
}

// BM_LoadRecord asks for the same two tags with the same element types; change them in both places
// together.
void WriteRecord(SaveWriter& writer, const Record& record) {
    writer.WriteList(record.odometer, "odometer");
    writer.WriteDictionary(record.deliveries, "deliveries");
}

void BM_SaveRecord(benchmark::State& state) {
    FreshEngine();
    const Record record = MakeRecord();
    for (auto _ : state) {
        // A new writer for each pass keeps the entries of one pass out of the next, so its
        // construction counts in the measured time.
        SaveWriter writer(SaveSettings(SaveLocation::Memory));
        WriteRecord(writer, record);
        benchmark::DoNotOptimize(writer.storage().Length());
    }
}
BENCHMARK(BM_SaveRecord);

void BM_LoadRecord(benchmark::State& state) {
    FreshEngine();
    SaveWriter writer(SaveSettings(SaveLocation::Memory));
    WriteRecord(writer, MakeRecord());
    // Taken once before the loop, so that only reading is timed.
    const std::vector<uint8_t> bytes = writer.storage().ReadAllBytes();
    for (auto _ : state) {
        SaveReader reader(bytes, SaveSettings(SaveLocation::Memory));
        Record record;
        record.odometer = reader.ReadList<int32_t>("odometer");
        record.deliveries = reader.ReadDictionary<std::string, int32_t>("deliveries");
        benchmark::DoNotOptimize(record.odometer.data());
    }
}
BENCHMARK(BM_LoadRecord);

nlohmann::json ToJson(const Record& record) {
    nlohmann::json json;
    json["odometer"] = record.odometer;
    // Starts as an object, because a default json value is null and an empty dictionary would then
    // be written as null instead of {}.
    nlohmann::json deliveries = nlohmann::json::object();
    for (const auto& [key, value] : record.deliveries) deliveries[key] = value;
    json["deliveries"] = std::move(deliveries);
    return json;
}

void BM_SaveRecordJson(benchmark::State& state) {
    const Record record = MakeRecord();
    for (auto _ : state) {
        // Building the json tree is timed along with dump(), since a save from a Record needs
        // both.
        std::string text = ToJson(record).dump();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_SaveRecordJson);

void BM_LoadRecordJson(benchmark::State& state) {
    const std::string text = ToJson(MakeRecord()).dump();
    for (auto _ : state) {
        // The parse and the copy into a Record are both timed, so this ends with the same type as
        // BM_LoadRecord.
        const nlohmann::json json = nlohmann::json::parse(text);
        Record record;
        record.odometer = json["odometer"].get<std::vector<int32_t>>();
        for (const auto& [key, value] : json["deliveries"].items()) record.deliveries.Add(key, value.get<int32_t>());
        benchmark::DoNotOptimize(record.odometer.data());
    }
}
BENCHMARK(BM_LoadRecordJson);

}  // namespace
