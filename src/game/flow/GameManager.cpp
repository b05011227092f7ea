/*
 * Keeps a career running while the player drives. OnEnable hooks the manager to the clock, window,
 * job and scene events, and OnDisable unhooks the same set. When the game scene is ready, the
 * truck is placed, the job's trailer is spawned, the job is resumed and the trip starts; clock
 * ticks then grow the two meters and let unbegun offers lapse. These steps share the current
 * profile, its current job and the trailer, so most of them test for a missing one and log or
 * return. Of several loaded managers, just the one registered with CareerContext sets the lamp
 * table and saves on quit.
 */
#include "game/flow/GameManager.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>

#include "game/career/CareerContext.h"
#include "game/career/DeliveryJob.h"
#include "game/career/GameServices.h"
#include "game/environment/CameraModeSwitcher.h"
#include "game/flow/FlowTypes.h"
#include "game/flow/JobCompletion.h"
#include "game/career/SaveStore.h"
#include "game/core/MeterEvents.h"
#include "game/core/SettingsStore.h"
#include "game/core/ToastCenter.h"
#include "game/services/FacebookService.h"
#include "game/events/TruckEvents.h"
#include "game/ui/RateAppPopup.h"
#include "game/ui/TutorialManager.h"
#include "game/ui/UIWindowManager.h"
#include "game/vehicle/JobTrailer.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TrailerRig.h"
#include "game/vehicle/TruckSpawner.h"
#include "game/world/NavigationManager.h"
#include "platform/core/Messages.h"
#include "platform/io/Application.h"
#include "platform/physics/Rigidbody.h"
#include "platform/io/Screen.h"
#include "platform/math/Random.h"
#include "platform/scene/SceneManager.h"

namespace longhaul {
namespace {

// The millisecond part (0 to 999) of the current time.
int CurrentMillisecond() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The remainder keeps the part below one second: 1,234,567 ms gives 567. Used as a seed, it
    // allows at most 1000 different sequences.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
}

// An index past the end gives an empty text, so a configuration with fewer than three share texts
// is still accepted by Start.
std::string ShareText(const std::vector<std::string>& texts, size_t index) {
    return index < texts.size() ? texts[index] : std::string();
}

}  // namespace

// The result may be null, which is logged here under the caller's operation name; callers still
// have to test it before use.
Ref<GameManager> RequireGameManager(std::string_view operation) {
    Ref<GameManager> manager = GameManager::GetInstance();
    if (!manager) Debug::LogError(std::string(operation) + ": no game manager is loaded");
    return manager;
}

void GameManager::Awake() {
    // The first manager that wakes holds the career, as the first one found is the instance.
    if (!CareerContext::Get()) CareerContext::Set(this);
    // The hook captures nothing and looks the manager up when it is called, so it never holds a
    // pointer to a destroyed one, and setting it again from another Awake changes nothing.
    NavigationManager::relocationTripEnd = [] {
        if (Ref<GameManager> manager = GameManager::GetInstance()) manager->ClearTripFlag();
    };
    // A manager that woke while another was registered leaves the lamp table alone.
    if (CareerContext::Get() == this) LightPresetTable::Set(lightPresets);
}

void RegisterGameManagerMessages() {
    Messages<GameManager>::Method("OnApplicationQuit", &GameManager::OnApplicationQuit);
}

void GameManager::OnApplicationQuit() {
    // Every condition must hold: saving is still wanted, the quit was asked for, this manager is
    // the registered one, and there is a profile to write.
    if (!saveOnQuit || !Application::quitRequested() || CareerContext::Get() != this || !profile) return;
    // Cleared before the save, so a second quit message finds nothing left to do.
    saveOnQuit = false;  // once
    SaveStore::GetInstance().SaveProfile(profile);
}

void GameManager::OnDestroy() {
    // A manager that is not the registered one must not clear the registration of the one that is.
    if (CareerContext::Get() != this) return;
    // Cleared before the search, so the context is left empty rather than pointing at this object
    // when no other manager is found.
    CareerContext::Set(nullptr);
    // Another loaded manager takes over, as the next lookup would find it.
    for (const Ref<GameManager>& other : Object::FindObjectsOfType<GameManager>()) {
        // The search may still return the manager being destroyed, which must not be registered
        // again.
        if (other && other.get() != this) {
            CareerContext::Set(other.get());
            break;
        }
    }
}

void GameManager::Start() {
    // Gameplay draws only; ids and other values that must be unique use their own sources.
    Random::InitState(fixedSeed.value_or(CurrentMillisecond()));

    // The default quality is chosen just once: with the key stored, later starts skip this block
    // and do not overwrite a quality picked since.
    if (!PlayerPrefs::HasKey(kFirstRunKey)) {
        SettingsStore::GetInstance();
        SettingsStore::SetDefaultQualityByMemory();
        PlayerPrefs::SetInt(kFirstRunKey, 1);
    }

    // The test profile is optional. An exception let out here would skip the sleep setting and the
    // social service below.
    try {
        config.CreateDebugProfile();
    } catch (const std::exception& e) {
        Debug::LogWarning(std::string("GameManager.Start: the test profile was not created: ") + e.what(), this);
    } catch (...) {
        Debug::LogWarning("GameManager.Start: the test profile was not created", this);
    }

    Screen::sleepTimeout = SleepTimeout::NeverSleep;

    if (Ref<FacebookService> social = FacebookService::GetInstance()) {
        social->InitOrActivate();
        social->SetShareContent(ShareText(config.shareTexts, 0), ShareText(config.shareTexts, 1),
                                ShareText(config.shareTexts, 2));
    } else {
        Debug::LogWarning("GameManager.Start: no social service is loaded; it is not started", this);
    }
}

// Each subscription here needs its removal in OnDisable with the same target and the same method.
// Two of them belong to the JobCompletion service rather than to this manager, yet they come and
// go with it.
void GameManager::OnEnable() {
    JobCompletion& completion = GameServices::GetJobCompletion();
    GameEvents::AddOnRelocateRequested(&completion, &JobCompletion::ShowSummary);
    GameEvents::AddOnJobStateChanged(this, &GameManager::StoreJobState);
    GameEvents::AddOnGameClockTick(this, &GameManager::OnClockTick);
    GameEvents::AddOnGameSceneReady(this, &GameManager::OnGameSceneReady);
    UIWindowManager::AddOnWindowOpened(this, &GameManager::Pause);
    UIWindowManager::AddOnWindowClosed(this, &GameManager::Resume);
    TruckEvents::AddOnJobStarted(this, &GameManager::CoupleTrailerAtStart);
    GameEvents::AddOnJobCancelRequested(&completion, &JobCompletion::EndCurrentJob);
    GameEvents::AddOnCurrentJobChanged(this, &GameManager::SpawnTrailerForNewJob);
}

void GameManager::OnDisable() {
    // Removal has to name the object that was subscribed, so the service is fetched the same way
    // as in OnEnable.
    JobCompletion& completion = GameServices::GetJobCompletion();
    GameEvents::RemoveOnRelocateRequested(&completion, &JobCompletion::ShowSummary);
    GameEvents::RemoveOnJobStateChanged(this, &GameManager::StoreJobState);
    GameEvents::RemoveOnGameClockTick(this, &GameManager::OnClockTick);
    GameEvents::RemoveOnGameSceneReady(this, &GameManager::OnGameSceneReady);
    UIWindowManager::RemoveOnWindowOpened(this, &GameManager::Pause);
    UIWindowManager::RemoveOnWindowClosed(this, &GameManager::Resume);
    TruckEvents::RemoveOnJobStarted(this, &GameManager::CoupleTrailerAtStart);
    GameEvents::RemoveOnJobCancelRequested(&completion, &JobCompletion::EndCurrentJob);
    GameEvents::RemoveOnCurrentJobChanged(this, &GameManager::SpawnTrailerForNewJob);
}

void GameManager::SpawnTrailerForNewJob(std::shared_ptr<DeliveryJob> job) {
    // An existing trailer is kept, whichever job it was spawned for; only a missing one is
    // created.
    if (DeliveryJob::IsEmpty(job) || trailer) return;
    // The respawn reads the job from the profile and not from the parameter, so the profile must
    // already hold the new job when this event is raised.
    RespawnJobTrailer();
}

void GameManager::ExitToMenu() {
    if (Ref<GameEvents> events = GameEvents::GetInstance()) {
        // Announced before the load, while the objects of the scene being left can still react.
        events->RaiseOnExitingToMenu();
    } else {
        Debug::LogError("GameManager.ExitToMenu: no game events hub is loaded; leaving is not announced", this);
    }
    // A manager that is not kept across loads goes with the scene it leaves.
    Ref<GameManager> self = MakeRef(this);
    SceneManager::LoadScene(kMenuSceneName, LoadSceneMode::Single);
    if (self) self->tripActive = false;
}

// Pauses are not counted: one Resume ends them, however many Pause calls came before.
void GameManager::Pause() {
    Time::SetTimeScale(0.0f);
    paused = true;
}

void GameManager::Resume() {
    Ref<RateAppPopup> popup = RateAppPopup::GetInstance();
    // While the popup holds its own pause the time scale is left as it is, so closing a window
    // behind it does not start the game again.
    if (!(popup && popup->pausedByPopup)) Time::SetTimeScale(1.0f);
    paused = false;
}

void GameManager::StoreJobState(ParkingKind state) {
    // Only a null job is refused. An empty job object still takes the state.
    if (!profile || !profile->currentJob) {
        Debug::LogError("GameManager.StoreJobState: there is no current job", this);
        return;
    }
    profile->currentJob->deliveryState = state;
}

void GameManager::OnClockTick() {
    if (!profile) return;
    PlayerStats& stats = *profile->GetStats();
    // Without a player truck the meters stand still, but the offer check at the end still runs.
    if (playerTruck) {
        if (stats.meterA < stats.meterAMax) {
            const float ratioB = stats.meterB / stats.meterBMax;
            // The extra growth starts when B passes 60 % of its maximum. At 0.8 it is 0.2 / 0.4 x
            // 0.5 = 0.25, so A grows by 1.25; at a full B it grows by 1.5. Below 0.6 the term is
            // negative and max makes it zero.
            stats.meterA += 1.0f + std::max(0.0f, (ratioB - 0.6f) / 0.4f * 0.5f);
            if (stats.meterA > stats.meterAMax) stats.meterA = stats.meterAMax;
            MeterEvents::TryRaiseOnMeterAChanged(profile->GetMeterARatio());
            // The check looks at both meters, so a full meter A, which skips this block, is still
            // checked while B grows.
            CheckMeterWarnings();
        }
        if (stats.meterB < stats.meterBMax) {
            stats.meterB += 1.0f;
            if (stats.meterB > stats.meterBMax) stats.meterB = stats.meterBMax;
            MeterEvents::TryRaiseOnMeterBChanged(profile->GetMeterBRatio());
            CheckMeterWarnings();
        }
    }
    // Relies on the profile test at the top of the tick, as the called method does not repeat it.
    ExpireUnbegunOffer();
}

void GameManager::ExpireUnbegunOffer() {
    // This is a reference to the profile's own pointer, not a copy: after the assignment below it
    // names the new empty job.
    const std::shared_ptr<DeliveryJob>& job = profile->currentJob;
    // A profile that has not been saved yet may carry no job at all: nothing to lapse.
    if (!job || !job->cargo || job->begun) return;
    // With a clock at 1000 and a margin of 30, an offer with deadline 1030 stays and one with 1029
    // lapses.
    if (job->offerDeadline() >= profile->GetStats()->GetClock() + config.jobTimeMargin()) return;
    // Replaced before the announcement, so listeners that look at the profile find the job already
    // gone. An empty object rather than null keeps StoreJobState from reporting a missing job.
    profile->currentJob = std::make_shared<DeliveryJob>();
    if (Ref<GameEvents> events = GameEvents::GetInstance()) {
        events->RaiseOnJobCleared();
    } else {
        Debug::LogError("GameManager.OnClockTick: no game events hub is loaded; the lapsed job is not announced", this);
    }
    if (Ref<ToastCenter> toasts = ToastCenter::GetInstance()) {
        toasts->ShowToastById(kOfferExpiredToastId);
    } else {
        Debug::LogError("GameManager.OnClockTick: no toast center is loaded; the lapsed-offer toast is not shown",
                        this);
    }
}

void GameManager::CheckMeterWarnings() {
    if (!profile) return;
    const PlayerStats& stats = *profile->GetStats();
    // The comparison is strict: of a maximum of 100, a value of 40 brings no warning and 41 does.
    // Nothing here remembers an earlier warning, so the call repeats on later ticks while a meter
    // grows.
    if (stats.meterA > kMeterWarningRatio * stats.meterAMax) ShowMeterWarning(kMeterAPage, kMeterATrailerPage);
    if (stats.meterB > kMeterWarningRatio * stats.meterBMax) ShowMeterWarning(kMeterBPage, kMeterBTrailerPage);
}

void GameManager::ShowMeterWarning(std::string_view plainPage, std::string_view trailerPage) const {
    // The profile must exist; CheckMeterWarnings tests it before calling.
    const std::shared_ptr<DeliveryJob>& job = profile->currentJob;
    const bool coupled = !DeliveryJob::IsEmpty(job) && job->trailerCoupled();
    // The unsuitable variant is marked first, so the player is not given the same advice again
    // after coupling or uncoupling.
    TutorialManager::MarkShown(coupled ? plainPage : trailerPage);
    TutorialManager::ShowTutorial(coupled ? trailerPage : plainPage);
}

void GameManager::OnGameSceneReady() {
    if (!profile) {
        Debug::LogError("GameManager.OnGameSceneReady: there is no current profile", this);
    } else {
        if (!truckObject) {
            // The lookup can fail in two ways, with a null record or with std::out_of_range. Both
            // are logged, and the job and the trip still go on.
            try {
                if (auto record = GetTruckRecord(profile->GetStats()->GetSelectedTruckIndex())) {
                    GameServices::GetTruckSpawner().ApplyTruckParameters(record);
                } else {
                    Debug::LogError("GameManager.OnGameSceneReady: the selected truck is not in the truck list", this);
                }
            } catch (const std::out_of_range& e) {
                Debug::LogError(std::string("GameManager.OnGameSceneReady: no truck to place: ") + e.what(), this);
            }
        }
        // A copy of the pointer keeps the job alive through the events below, whose handlers could
        // replace the profile's current job.
        std::shared_ptr<DeliveryJob> job = profile->currentJob;
        if (!DeliveryJob::IsEmpty(job)) {
            // The trailer has to exist before the job is resumed, because the teleport request
            // below hands it over.
            if (!trailer) RespawnJobTrailer();
            if (job->begun) {
                job->Begin();
                if (job->trailerCoupled()) {
                    if (Ref<TruckEvents> truckEvents = TruckEvents::GetInstance()) {
                        truckEvents->RaiseOnTeleportRequested(trailer);
                    }
                    if (job->state() != ParkingKind::NoSpot) {
                        // Announces the restored parking state to listeners that were not there
                        // when it was first reached. StoreJobState is subscribed to the same event
                        // and writes it back to the job.
                        if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnJobStateChanged(job->state());
                    }
                }
            } else {
                job->Activate();
            }
        }
    }
    // Reached without a profile too, so the trip flag is set and time runs even then.
    tripActive = true;
    TutorialManager::ShowTutorial(kFirstDrivePage);
    Resume();
}

void GameManager::CoupleTrailerAtStart() {
    constexpr std::string_view kOperation = "GameManager.CoupleTrailerAtStart";
    if (!trailer || !playerTruck) {
        Debug::LogError(std::string(kOperation) + ": " + (trailer ? "there is no player truck" : "there is no job trailer"),
                        this);
        return;
    }
    Ref<Transform> trailerTransform = trailer->transform();
    Ref<Transform> truckTransform = playerTruck->transform();
    // A kinematic body is not moved by forces, so physics does not work against the poses set by
    // hand below.
    if (Ref<Rigidbody> trailerBody = trailer->GetComponent<Rigidbody>()) trailerBody->SetIsKinematic(true);
    // Both the pose and the gap must be taken before the trailer is moved, as they describe where
    // it stood.
    const Vector3 savedPosition = trailerTransform->position();
    const Quaternion savedRotation = trailerTransform->rotation();
    // The trailer's kingpin (its origin without a rig) and the truck's hitch (its origin without one).
    Ref<TrailerRig> rig = trailer->GetComponent<TrailerRig>();
    Ref<Transform> kingpin = rig && rig->hitchPoint ? rig->hitchPoint->transform() : trailerTransform;
    const Vector3 hitch = playerTruck->hitch ? playerTruck->hitch->transform()->position() : truckTransform->position();
    const float gap = Vector3::Distance(kingpin->position(), hitch);
    // Coupled in the truck's pose with the kingpin on the hitch.
    trailerTransform->SetRotation(truckTransform->rotation());
    // The offset is taken after the turn, because turning moves the kingpin. With the trailer's
    // origin at z = 10, its kingpin at 14 and the hitch at 3, the offset is -11: the origin goes
    // to -1 and the kingpin to 3.
    trailerTransform->SetPosition(trailerTransform->position() + (hitch - kingpin->position()));
    playerTruck->Couple(trailer);
    // The joint holds the pose it was made in: the remembered pose goes back only across a gap
    // the joint closes gently (the truck backed under the trailer).
    if (gap <= kCouplingPutBackGap) {
        trailerTransform->SetPositionAndRotation(savedPosition, savedRotation);
    } else {
        Debug::Log(std::string(kOperation) + ": the trailer stood " + std::to_string(gap) +
                       " m from the hitch; it stays coupled at the hitch",
                   this);
    }

    // The trailer is already coupled at this point; without a job only the flag, the tracking and
    // the save are left out.
    if (!profile || DeliveryJob::IsEmpty(profile->currentJob)) {
        Debug::LogError(std::string(kOperation) + ": there is no current job", this);
        return;
    }
    const std::shared_ptr<DeliveryJob> job = profile->currentJob;
    // A job whose trailer was coupled before, as after loading a career, is not tracked or saved a
    // second time.
    if (job->trailerCoupled()) return;
    job->trailerAttached = true;
    job->TrackMinimumParameter();
    // Saved last, so the file holds the attached flag and the started tracking.
    SaveStore::GetInstance().SaveProfile(profile);
}

void GameManager::RespawnJobTrailer() {
    // A static method has no object of its own, so the career is taken from the loaded instance.
    Ref<GameManager> manager = GetInstance();
    if (!manager || !manager->profile || DeliveryJob::IsEmpty(manager->profile->currentJob)) {
        Debug::LogError("GameManager.RespawnJobTrailer: there is no current job");
        return;
    }
    GameServices::GetJobTrailer().SpawnForJob(manager->profile->currentJob, true);
}

// More than a getter: the spawned truck is destroyed even when no profile or record is found and
// the identity is returned.
Quaternion GameManager::GetSelectedTruckRotation() {
    if (spawnedTruck) {
        // The main camera may sit in its cab; it stays when the truck goes.
        CameraModeSwitcher::ReleaseAllFrom(spawnedTruck);
        Object::Destroy(spawnedTruck);
    }
    if (!profile) return Quaternion::identity;
    std::shared_ptr<TruckRecord> record = GetTruckRecord(profile->GetStats()->GetSelectedTruckIndex());
    return record ? record->GetRotation() : Quaternion::identity;
}

// The strings are the names reflection uses for these fields. Run-time flags such as paused,
// tripActive and saveOnQuit are not listed.
ENGINE_REFLECT_DEFINE(GameManager, "GameManager", Base<MonoBehaviour>(), Field("config", &GameManager::config),
                      Field("profileSlotKey", &GameManager::profileSlotKey),
                      Field("profileSlot", &GameManager::profileSlot),
                      Field("skillDefinitions", &GameManager::skillDefinitions),
                      Field("truckDefinitions", &GameManager::truckDefinitions),
                      Field("dealerTrucks", &GameManager::dealerTrucks),
                      Field("longDistanceThreshold", &GameManager::longDistanceThreshold),
                      Field("lightPresets", &GameManager::lightPresets));

}  // namespace longhaul
