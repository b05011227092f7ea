// One interface frame on a canvas of 2 000 graphics in nested layout groups: the layout check,
// the draw list and one pointer raycast, steady and after one text change (one rebuild). The
// allocations of a steady frame are counted (the goal is none).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "support/AllocationCounter.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Screen.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/Text.h"

namespace {

using namespace engine;

// Measures one frame of a large nested interface, first with nothing changing and then with one
// text altered before each frame. Build makes the canvas once and settles its layout and draw
// list, so the timed loops never pay for construction. Frame then runs in a fixed order: dirty
// layouts first, the draw list next, and last the raycast against that list. The steady case
// counts allocations, the other counts layout rebuilds.
constexpr int kRows = 40;
constexpr int kPerRow = 50;  // 40 x 50 = 2 000 graphics

struct Scene {
    Ref<Text> changing;
};

Scene Build() {
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench");
    // The size is set before the canvas is fitted to it; Frame's raycast at (960, 540) aims at its
    // centre.
    Screen::SetSize(1920, 1080);
    Ref<GameObject> root = GameObject::Create("Canvas");
    root->AddComponent<Canvas>();
    root->GetComponent<Canvas>()->FitToScreen();
    root->AddComponent<VerticalLayoutGroup>();
    Scene scene;
    for (int r = 0; r < kRows; ++r) {
        Ref<GameObject> row = GameObject::Create("Row");
        row->transform()->SetParent(root->transform(), false);
        row->AddComponent<RectTransform>();
        row->AddComponent<HorizontalLayoutGroup>()->spacing = 2;
        for (int c = 0; c < kPerRow; ++c) {
            Ref<GameObject> cell = GameObject::Create("Cell");
            cell->transform()->SetParent(row->transform(), false);
            cell->AddComponent<RectTransform>();
            // Every fifth cell is a text: 10 texts and 40 images per row, 400 and 1600 in all.
            if (c % 5 == 0) {
                Ref<Text> text = cell->AddComponent<Text>();
                text->text = "Cell " + std::to_string(c);
                // Keeps the first text made, row 0 and column 0, as the one to change later.
                if (!scene.changing) scene.changing = text;
            } else {
                cell->AddComponent<Image>();
            }
        }
    }
    UIDrawList::Build();
    LayoutRebuilder::ForceRebuildLayoutImmediate(*root->GetComponent<RectTransform>());
    // Built again after the forced layout, so that the list reflects the arranged cells.
    UIDrawList::Build();
    return scene;
}

void Frame() {
    LayoutRebuilder::RebuildDirty();
    UIDrawList::Build();
    benchmark::DoNotOptimize(UIDrawList::Raycast(Vector2(960, 540)));
}

void BM_SteadyUiFrame(benchmark::State& state) {
    Build();
    // One frame runs before the count is read, so allocations made just once, on the first frame,
    // are not charged to the steady ones.
    Frame();
    const long long before = bench::AllocationCount();
    long frames = 0;
    for (auto _ : state) {
        Frame();
        ++frames;
    }
    state.counters["allocations_per_frame"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames));
    // The number of records in the draw list, a check that the canvas really holds the intended
    // load.
    state.counters["graphics"] = static_cast<double>(UIDrawList::records().size());
}
BENCHMARK(BM_SteadyUiFrame)->Unit(benchmark::kMicrosecond);

void BM_UiFrameAfterOneTextChange(benchmark::State& state) {
    Scene scene = Build();
    const auto rebuildsBefore = LayoutRebuilder::rebuildCount();
    long i = 0;
    for (auto _ : state) {
        // The text alternates, starting with "Fuel low", so each call sets a string that differs
        // from the current one. Setting an equal string might leave nothing to rebuild.
        scene.changing->SetText(++i % 2 ? "Fuel low" : "Fuel");
        Frame();
    }
    // A result of 1 means that each text change led to a single rebuild.
    state.counters["rebuilds_per_frame"] =
        benchmark::Counter(static_cast<double>(LayoutRebuilder::rebuildCount() - rebuildsBefore) /
                           static_cast<double>(state.iterations()));
}
BENCHMARK(BM_UiFrameAfterOneTextChange)->Unit(benchmark::kMicrosecond);

}  // namespace
