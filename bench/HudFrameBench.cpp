// Frames of the driving HUD in the headless game scene of a new career, under two stacked
// windows: the HUD controller with its popup and the full set of instruments (the gear panel,
// lever and shift buttons, the needles and fuel sweep, the read-outs and the clock text, the HUD
// button family, and the truck's immediate-mode dashboard with its OnGUI records), against the
// same scene with the controller and popup alone (the instruments off) as the baseline. A steady
// frame and a frame with a game-clock tick are timed, and their heap allocations counted.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "support/AllocationCounter.h"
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

Ref<GameObject> Child(const Ref<GameObject>& parent, std::string name, bool active = true) {
    Ref<GameObject> object = GameObject::Create(std::move(name));
    object->transform()->SetParent(parent->transform(), false);
    object->SetActive(active);
    return object;
}

std::shared_ptr<ReadoutColorStep> Step(float threshold, Color color) {
    auto step = std::make_shared<ReadoutColorStep>();
    step->threshold = threshold;
    step->color = color;
    return step;
}

// The HUD controller with its popup and read-outs, as the driving HUD authors it.
void AddHudController() {
    Ref<GameObject> root = GameObject::Create("Hud");
    root->SetActive(false);
    Ref<HudController> hud = root->AddComponent<HudController>();
    hud->sideMenuAnimator = Child(root, "SideMenu")->AddComponent<Animator>();
    hud->counterAnimator = Child(root, "Counter")->AddComponent<Animator>();
    hud->truckDamageText = Child(root, "TruckText")->AddComponent<Text>();
    hud->cargoDamageText = Child(root, "CargoText")->AddComponent<Text>();
    hud->truckDamageFill = Child(root, "TruckFill")->AddComponent<Image>();
    hud->cargoDamageFill = Child(root, "CargoFill")->AddComponent<Image>();
    hud->cargoShownObject = Child(root, "CargoShown", false);
    hud->noCargoObject = Child(root, "NoCargo", false);
    hud->cargoLabel = Child(root, "CargoLabel")->AddComponent<Text>();
    hud->meterWarning = Child(root, "Warning")->AddComponent<Image>();
    hud->meterSliders = {Child(root, "Meter1")->AddComponent<Slider>(), Child(root, "Meter2")->AddComponent<Slider>()};
    hud->pickupPanel = Child(root, "Pickup", false);
    hud->offerPanel = Child(root, "Offer", false);
    hud->relocationPanel = Child(root, "Relocation", false);
    hud->jobHint = Child(root, "Hint", false);
    hud->completionObject = Child(root, "Completion", false);
    hud->jobInfo = Child(root, "JobInfo", false);
    Ref<GameObject> popupObject = Child(root, "Popup");
    hud->popup = popupObject->AddComponent<PopupPanel>();
    hud->popup->panel = Child(popupObject, "PopupPanel");
    hud->readoutColors = {Step(0.8f, Color(1, 0, 0, 1)), Step(0.5f, Color(1, 1, 0, 1)), Step(0.0f, Color(0, 1, 0, 1))};
    root->SetActive(true);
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
    Engine::Reset(std::filesystem::temp_directory_path() / "longhaul-bench-hud");
    RegisterGameTypes();
    Application::SetStreamingAssetsPath(LONGHAUL_ASSETS_DIR);
    Ref<HeadlessSession> session = GameObject::Create("HeadlessSession")->AddComponent<HeadlessSession>();
    session->forceNewCareer = true;
    session->output = [](const std::string&) {};
    bool ready = false;
    GameEvents::AddOnGameSceneReady([&ready] { ready = true; });
    if (!SceneManager::LoadScene(0)) return false;
    for (int i = 0; i < 100000 && !ready && !session->failed(); ++i) PlayerLoop::RunFrame(kFrame);
    if (!ready) return false;
    AddHudController();
    if (instruments) {
        std::string error;
        const Ref<GameObject> buttons =
            SceneFile::LoadPrefab(std::filesystem::path(LONGHAUL_ASSETS_DIR) / "prefabs/ui/HudButtons.prefab.json", error);
        if (!buttons) return false;
        Object::Instantiate(buttons);
    } else {
        if (Ref<GameObject> panel = GameObject::Find("HudInstruments")) panel->SetActive(false);
        for (const Ref<SpeedGaugeGUI>& gauge : Object::FindObjectsOfType<SpeedGaugeGUI>()) gauge->SetEnabled(false);
    }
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
    state.SetLabel(instruments ? "full HUD" : "baseline: controller and popup");
}

// Argument 0: the baseline; 1: the full driving HUD.
void BM_HudSteadyFrame(benchmark::State& state) { Measure(state, false); }
void BM_HudClockTickFrame(benchmark::State& state) { Measure(state, true); }
BENCHMARK(BM_HudSteadyFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);
BENCHMARK(BM_HudClockTickFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(kFrames);

}  // namespace
