/*
 * Implements scene components that work independently of one another, each driven by a lifecycle
 * call, a frame update, a button press or an event subscribed to between OnEnable and OnDisable.
 * The longest path is the grading: a clock tick yields minutes, TimeOfDay turns them into an
 * hour-and-minute number, BlendFor picks a texture and strength, and ApplyTime writes both to the
 * effect. The state the components share lives outside them, in the career, its profile, the
 * settings, the game pause and the event hub. Graphics, targets and the grading effect may be
 * unset, in which case the step that needs them is skipped.
 */
#include "game/ui/SceneBehaviours.h"

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/career/TruckRecord.h"
#include "game/core/GamePause.h"
#include "game/core/MenuExit.h"
#include "game/core/SettingsStore.h"
#include "game/environment/AudioManager.h"
#include "game/events/GameEvents.h"
#include "game/services/AnalyticsManager.h"
#include "game/services/FacebookService.h"
#include "game/ui/TurnSignalController.h"
#include "game/vehicle/PlayerTruckController.h"

namespace longhaul {

// Packs the clock into one number that BlendFor can compare. 1830 minutes is one day of 1440 plus
// 390, so the hour is 6, the remainder 30 and the result 6.30. The fraction stops at .59 before
// the next whole hour, so differences count minutes only within one hour.
double TimeOfDayGrading::TimeOfDay(int minutes) {
    const int days = minutes / 1440;
    const int hour = (minutes - minutes % 60 - days * 1440) / 60;
    return hour + (minutes % 60) / 100.0;
}

// Each ramp takes half an hour, written as 0.3, and comes down to about 0 where the texture
// changes (4.00, 6.30, 18.30 and 20.30), which keeps the swap from showing as a jump. Moving one
// of those limits means moving the ramps on both sides of it.
TimeOfDayGrading::Blend TimeOfDayGrading::BlendFor(double t) {
    auto blend = [](double amount, Lut lut) { return Blend{static_cast<float>(amount), lut}; };
    // 4.15 gives 0.15 on the way up, 4.30 until 6.00 holds 0.3, and 6.10 gives 0.2 on the way
    // down.
    if (t >= 4.0 && t <= 6.3) return blend(t < 4.3 ? t - 4.0 : t < 6.0 ? 0.3 : 0.3 - (t - 6.0), Lut::Twilight);
    // The factor 0.66 brings the 0.3 ramp to 0.198, next to the held 0.2; 6.45 gives about 0.099.
    // No time falls between 6.59 and 7.00, so the hold starts on the full hour.
    if (t > 6.3 && t < 18.3) return blend(t < 6.6 ? (t - 6.3) * 0.66 : t < 18.0 ? 0.2 : (0.3 - (t - 18.0)) * 0.66, Lut::Day);
    if (t >= 18.3 && t <= 20.3) return blend(t < 18.6 ? t - 18.3 : t < 20.0 ? 0.3 : 0.3 - (t - 20.0), Lut::Twilight);
    // Here 2.66 stretches the 0.3 ramp to 0.798, next to the held 0.8; 20.45 gives about 0.4.
    if (t > 20.3) return blend(t < 20.6 ? (t - 20.3) * 2.66 : 0.8, Lut::Night);
    // Only times before 4.00 get here. The strength holds 0.8 until 3.30 and falls to about 0.03
    // at 3.59; the formula would go negative past 3.60, a value TimeOfDay does not produce.
    return blend(t >= 3.3 ? (0.3 - (t - 3.3)) * 2.66 : 0.8, Lut::Night);
}

// Applies the quality level already in force, since the subscription in OnEnable only answers
// later changes.
void TimeOfDayGrading::Start() { ApplyQuality(); }

void TimeOfDayGrading::OnEnable() {
    SettingsStore::AddChanged(this, &TimeOfDayGrading::ApplyQuality);
    GameEvents::AddOnGameClockTick(this, &TimeOfDayGrading::OnClockTick);
}

// Each removal must name the same object and method as its counterpart in OnEnable, or the
// disabled component would go on being called.
void TimeOfDayGrading::OnDisable() {
    SettingsStore::RemoveChanged(this, &TimeOfDayGrading::ApplyQuality);
    GameEvents::RemoveOnGameClockTick(this, &TimeOfDayGrading::OnClockTick);
}

void TimeOfDayGrading::ApplyQuality() {
    if (grading) grading->SetEnabled(SettingsStore::GetQualityLevel() > 1);
}

// Without a current profile the tick is dropped, and the effect keeps its last strength and
// texture.
void TimeOfDayGrading::OnClockTick() {
    auto profile = RequireCurrentProfile("TimeOfDayGrading.OnClockTick");
    if (!profile) return;
    ApplyTime(GameTimeNow(*profile, "TimeOfDayGrading.OnClockTick"));
}

// Strength and texture come from one Blend, so they always belong to the same table row. Writing
// them to a disabled effect too means it has current values when ApplyQuality turns it on.
void TimeOfDayGrading::ApplyTime(int minutes) {
    if (!grading) return;
    const Blend b = BlendFor(TimeOfDay(minutes));
    grading->blendAmount = b.amount;
    grading->lookupTexture = b.lut == Lut::Twilight ? twilightLut : b.lut == Lut::Day ? dayLut : nightLut;
}

void FadeOnTruckSpawn::Awake() { graphic = GetComponent<Graphic>(); }

void FadeOnTruckSpawn::OnEnable() { GameEvents::AddOnPlayerTruckSpawned(this, &FadeOnTruckSpawn::OnTruckSpawned); }

void FadeOnTruckSpawn::OnDisable() { GameEvents::RemoveOnPlayerTruckSpawned(this, &FadeOnTruckSpawn::OnTruckSpawned); }

// The last argument is ignoreTimeScale; with false the fade stands still while game time does.
// Nothing here restores the alpha afterwards.
void FadeOnTruckSpawn::OnTruckSpawned() {
    if (graphic) graphic->CrossFadeAlpha(0.0f, kFadeSeconds, false);
}

// Polls the service but touches the object only when the login state differs from the one last
// applied. A missing service counts as logged out.
void SocialLoginButton::Update() {
    Ref<FacebookService> social = FacebookService::GetInstance();
    const bool loggedIn = social && social->IsLoggedIn();
    if (loggedIn == loggedInShown) return;
    loggedInShown = loggedIn;
    gameObject()->SetActive(!loggedIn);
}

void SocialLoginButton::Press() {
    Ref<AnalyticsManager> analytics = AnalyticsManager::GetInstance();
    if (analytics && analytics->testMode) {
        if (Debug::isDebugBuild()) Debug::Log(kTestModeLine, this);
        return;
    }
    if (Ref<FacebookService> social = FacebookService::GetInstance()) social->LogInWithReadPermissions();
}

// The loops run over the members' addresses, so no reference is copied, and each graphic is tested
// separately: an option with only a foreground still gets its colour.
void OptionHighlight::Reset() {
    for (const Ref<Graphic>* background : {&background1, &background2, &background3}) {
        if (*background) (*background)->color = normalBackground;
    }
    for (const Ref<Graphic>* foreground : {&foreground1, &foreground2, &foreground3}) {
        if (*foreground) (*foreground)->color = normalForeground;
    }
}

// Resetting before the range check is what lets an index such as -1 clear the highlight.
// Highlight(1) returns every graphic to normal, then colours background2 and foreground2.
void OptionHighlight::Highlight(int index) {
    Reset();
    const Ref<Graphic>* backgrounds[] = {&background1, &background2, &background3};
    const Ref<Graphic>* foregrounds[] = {&foreground1, &foreground2, &foreground3};
    if (index < 0 || index > 2) return;
    if (*backgrounds[index]) (*backgrounds[index])->color = selectedBackground;
    if (*foregrounds[index]) (*foregrounds[index])->color = selectedForeground;
}

void OptionHighlight::Start() {
    CareerState* state = CareerContext::Get();
    if (!state || !state->playerTruck) return;
    Ref<TurnSignalController> lights;
    if (state->truckObject) lights = state->truckObject->GetComponent<TurnSignalController>();
    // The truck object's controller takes precedence and the player truck's own component is the
    // fallback. With neither, the first option is highlighted.
    if (!lights) lights = state->playerTruck->GetComponent<TurnSignalController>();
    Highlight(lights ? lights->lightMode : 0);
}

void AudioAuxSwitch::OnEnable() { AudioManager::SetAuxBehaviourEnabled(false); }

void AudioAuxSwitch::OnDisable() { AudioManager::SetAuxBehaviourEnabled(true); }

void LookAtTarget::Update() {
    if (target) transform()->LookAt(*target);
}

// Only y and the rotation follow; x and z stay this object's own. A target at local y 1.2 under a
// parent at 0.5 puts this object at local y 1.7. The sum stops at the direct parent, so heights
// further up the hierarchy do not count.
void FollowTargetHeight::Update() {
    if (!target) return;
    float parentHeight = 0.0f;
    if (Ref<Transform> parent = target->parent()) {
        parentHeight = parent->localPosition().y;
    } else if (!warned_) {
        warned_ = true;
        Debug::LogWarning(kNoParentWarning, this);
    }
    const Ref<Transform>& own = transform();
    own->SetLocalRotation(target->localRotation());
    const Vector3 position = own->localPosition();
    own->SetLocalPosition(Vector3(position.x, target->localPosition().y + parentHeight, position.z));
}

// The hold is changed before the event goes out, so handlers already find the new pause state.
// Without an event hub the hold still changes, just unannounced.
void PauseButton::Press() {
    // Without a game to hold, every press announces a pause, as the menus' own pause does. The
    // second press lets go of the hold the first one took; a pause that something else holds (a
    // rest, a window) is not this button's to end, so a press then holds the game too.
    const bool resume = holding_ && GamePause::IsHeldByGame();
    // Decided once, before holding_ changes, because the event choice below needs the same answer.
    // If the hold has ended elsewhere, holding_ alone is not enough and the press counts as a new
    // pause.
    if (resume) {
        GamePause::Hold(false);
        holding_ = false;
    } else {
        // Keeps the result of Hold rather than assuming true; when it is false, the next press
        // asks for a pause again instead of a resume.
        holding_ = GamePause::Hold(true);
    }
    Ref<GameEvents> hub = GameEvents::GetInstance();
    if (!hub) return;
    if (resume) {
        hub->RaiseOnGameResumed();
    } else {
        hub->RaiseOnGamePaused();
    }
}

void MenuButton::Press() {
    if (!MenuExit::Leave()) Debug::LogWarning("MenuButton: there is no game to leave for the menu", this);
}

void ActiveToggle::Press() {
    if (target) target->SetActive(!target->activeInHierarchy());
}

// Time adds up only while the component is updated, and scaled time stops with the game. A
// lifetime of 0 destroys the object on the first update.
void SelfDestruct::Update() {
    elapsed += Time::deltaTime();
    if (elapsed >= lifetime) Object::Destroy(gameObject());
}

void KeepAcrossScenes::Awake() { Object::DontDestroyOnLoad(gameObject()); }

void DebugOnlyObject::Start() {
    if (!Debug::isDebugBuild()) gameObject()->SetActive(false);
}

// The conditional yields a reference to one of the two balances, so the sum is written straight
// into the stats; a negative amount lowers it.
void DebugOnlyObject::AddCurrency() {
    auto profile = RequireCurrentProfile("DebugOnlyObject.AddCurrency");
    if (!profile) return;
    PlayerStats& stats = *profile->GetStats();
    (currencyType == 1 ? stats.money : stats.secondCurrency) += amount;
}

void DebugRepair::RepairSelectedTruck() {
    auto profile = RequireCurrentProfile("DebugRepair.RepairSelectedTruck");
    if (!profile) return;
    const int index = profile->GetStats()->GetSelectedTruckIndex();
    auto& trucks = profile->GetTrucks();
    // The index comes from the stats, not from the list, so it is checked against both ends of the
    // list, and the slot itself may be empty.
    if (index < 0 || index >= static_cast<int>(trucks.size()) || !trucks[static_cast<size_t>(index)]) return;
    trucks[static_cast<size_t>(index)]->damage = 0;
}

ENGINE_REFLECT_DEFINE(TimeOfDayGrading, "TimeOfDayGrading", Base<MonoBehaviour>(), Field("grading", &TimeOfDayGrading::grading),
                      Field("twilightLut", &TimeOfDayGrading::twilightLut), Field("dayLut", &TimeOfDayGrading::dayLut),
                      Field("nightLut", &TimeOfDayGrading::nightLut));
// The graphic is not listed as a field because Awake takes it from the object.
ENGINE_REFLECT_DEFINE(FadeOnTruckSpawn, "FadeOnTruckSpawn", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(SocialLoginButton, "SocialLoginButton", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(OptionHighlight, "OptionHighlight", Base<MonoBehaviour>(), Field("background1", &OptionHighlight::background1),
                      Field("foreground1", &OptionHighlight::foreground1), Field("background2", &OptionHighlight::background2),
                      Field("foreground2", &OptionHighlight::foreground2), Field("background3", &OptionHighlight::background3),
                      Field("foreground3", &OptionHighlight::foreground3),
                      Field("selectedBackground", &OptionHighlight::selectedBackground),
                      Field("normalBackground", &OptionHighlight::normalBackground),
                      Field("selectedForeground", &OptionHighlight::selectedForeground),
                      Field("normalForeground", &OptionHighlight::normalForeground));
ENGINE_REFLECT_DEFINE(AudioAuxSwitch, "AudioAuxSwitch", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(LookAtTarget, "LookAtTarget", Base<MonoBehaviour>(), Field("target", &LookAtTarget::target));
ENGINE_REFLECT_DEFINE(FollowTargetHeight, "FollowTargetHeight", Base<MonoBehaviour>(), Field("target", &FollowTargetHeight::target));
ENGINE_REFLECT_DEFINE(PauseButton, "PauseButton", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(MenuButton, "MenuButton", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(ActiveToggle, "ActiveToggle", Base<MonoBehaviour>(), Field("target", &ActiveToggle::target));
ENGINE_REFLECT_DEFINE(SelfDestruct, "SelfDestruct", Base<MonoBehaviour>(), Field("lifetime", &SelfDestruct::lifetime));
ENGINE_REFLECT_DEFINE(KeepAcrossScenes, "KeepAcrossScenes", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(DebugOnlyObject, "DebugOnlyObject", Base<MonoBehaviour>(), Field("currencyType", &DebugOnlyObject::currencyType),
                      Field("amount", &DebugOnlyObject::amount));
ENGINE_REFLECT_DEFINE(DebugRepair, "DebugRepair", Base<MonoBehaviour>());

}  // namespace longhaul
