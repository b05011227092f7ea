// Frames of the driving HUD in the headless game scene of a new career, under two stacked
// windows: the gameplay scene's HUD controller with its popups (help, repair, parking, rest
// warning, recovery) and one running warning tween, and the full set of instruments (the gear
// panel, lever and shift buttons, the needles and fuel sweep, the read-outs and the clock text,
// the HUD button family, and the truck's immediate-mode dashboard with its OnGUI records),
// against the same scene with the controller and popups alone (the instruments off) as the
// baseline. A steady frame and a frame with a game-clock tick (20 meter sliders written) are
// timed, and their heap allocations counted.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "support/AllocationCounter.h"
#include "support/NewCareer.h"
#include "game/events/GameEvents.h"
#include "game/flow/GameTypes.h"
#include "game/flow/HeadlessSession.h"
#include "game/ui/HudController.h"
#include "game/ui/PopupPanel.h"
#include "game/ui/UIWindowManager.h"
#include "game/vehicle/VehicleInput.h"
#include "platform/render/Animator.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/kits/Tween.h"
#include "platform/io/Application.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/PlayerLoop.h"
#include "platform/ui/GUI.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace {

using namespace engine;
using namespace longhaul;

constexpr double kFrame = 1.0 / 30.0;
constexpr int kWarmFrames = 90;
constexpr int kFrames = 600;

// The gameplay scene's meter sliders brought to kMeterSliders, as a HUD with many meter views has
// them; the clock tick writes every one.
constexpr int kMeterSliders = 20;

void AddMeterSliders(const Ref<HudController>& hud) {
    while (static_cast<int>(hud->meterSliders.size()) < kMeterSliders) {
        Ref<GameObject> object = GameObject::Create("Meter");
        object->transform()->SetParent(hud->transform(), false);
        hud->meterSliders.push_back(object->AddComponent<Slider>());
    }
}

// One flash of the meter warning, running through the measured frames.
void StartWarning(const Ref<HudController>& hud) {
    if (!hud->meterWarning) return;
    hud->meterWarning->gameObject()->SetActive(true);
    Tweens::Value(hud, Color(1, 1, 1, 0), Color(1, 1, 1, 1), 3600.0f,
                  [hud](const Color& c) { hud->SetWarningColor(c); });
}

// Two windows, the second stacked on the first.
void OpenTwoWindows() {
    Ref<UIWindowManager> manager = UIWindowManager::GetInstance();
    if (!manager) manager = GameObject::Create("Windows")->AddComponent<UIWindowManager>();
    for (const char* name : {"WindowA", "WindowB"}) {
        Ref<GameObject> object = GameObject::Create(name);
        object->SetActive(false);
        manager->Show(object->AddComponent<UIToggleWindow>());
    }
}

// A new career's game scene with the HUD; false when the scene did not become ready.
bool EnterHud(bool instruments) {
    if (!bench::EnterNewCareer("longhaul-bench-hud", kFrame)) return false;
    // The scene's HUD: the controller with its popups, and the instruments and the button family
    // unless they are off for the baseline.
    Ref<HudController> hud = Object::FindObjectOfType<HudController>();
    if (!hud) return false;
    AddMeterSliders(hud);
    if (!instruments) {
        for (const char* name : {"HudInstruments", "HudButtons"}) {
            if (Ref<GameObject> panel = GameObject::Find(name)) panel->SetActive(false);
        }
        for (const Ref<SpeedGaugeGUI>& gauge : Object::FindObjectsOfType<SpeedGaugeGUI>()) gauge->SetEnabled(false);
    }
    StartWarning(hud);
    OpenTwoWindows();
    for (int i = 0; i < kWarmFrames; ++i) PlayerLoop::RunFrame(kFrame);
    return true;
}

void Measure(benchmark::State& state, bool clockTick) {
    const bool instruments = state.range(0) != 0;
    if (!EnterHud(instruments)) {
        state.SkipWithError("the game scene did not become ready");
        return;
    }
    Ref<GameEvents> events = GameEvents::GetInstance();
    const long long before = bench::AllocationCount();
    for (auto _ : state) {
        if (clockTick && events) events->RaiseOnGameClockTick();
        PlayerLoop::RunFrame(kFrame);
    }
    state.counters["allocs_per_frame"] =
        double(bench::AllocationCount() - before) / double(state.iterations());
    // The immediate-mode records of the last frame and the active HUD texts, to show what was drawn.
    state.counters["gui_commands"] = double(GUI::commands().size());
    state.counters["texts"] = double(Object::FindObjectsOfType<Text>().size());
    state.SetLabel(instruments ? "full HUD" : "baseline: controller and popups");
}

// Argument 0: the baseline; 1: the full driving HUD.
void BM_HudSteadyFrame(benchmark::State& state) { Measure(state, false); }
void BM_HudClockTickFrame(benchmark::State& state) { Measure(state, true); }
BENCHMARK(BM_HudSteadyFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);
BENCHMARK(BM_HudClockTickFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

}  // namespace
