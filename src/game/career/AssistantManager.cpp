/*
 * Moves assistants through their states on two clocks. On a game clock tick AssistantManager looks
 * for overdue jobs in the profile's own list and completes them: it pays the player, places the
 * city and the truck, applies the rest rule, raises the slot event and saves. TimedStateManager
 * ends rests on the same tick event but compares against the profile's career clock. Both begin
 * with a handle onto the list inside the loaded profile, so their changes land directly in what
 * gets saved. The job and truck index must stay on the record until the pay, the destination and
 * the truck are settled.
 */
#include "game/career/AssistantManager.h"

#include <cmath>

#include "game/career/CareerContext.h"
#include "game/career/CareerState.h"
#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/InGameWallet.h"
#include "game/career/LocationRegistry.h"
#include "game/career/PlayerProfile.h"
#include "game/career/PlayerStats.h"
#include "game/career/SaveStore.h"
#include "game/career/TruckRecord.h"
#include "game/core/AudioHelpers.h"
#include "game/core/SettingsStore.h"
#include "game/core/TimeUtil.h"
#include "game/core/ToastCenter.h"
#include "game/events/GameEvents.h"
#include "game/save/CloudFiles.h"
#include "platform/math/Random.h"

namespace longhaul {
namespace {

// An index outside the list gives none, which covers the -1 that a completed job leaves in
// truckIndex.
std::shared_ptr<TruckRecord> TruckAt(const PlayerProfile& profile, int index) {
    if (index < 0 || index >= static_cast<int>(profile.trucks.size())) return nullptr;
    return profile.trucks[static_cast<size_t>(index)];
}

// The profile's list as a shared handle that keeps the profile alive.
std::shared_ptr<AssistantList> ListOf(const std::shared_ptr<PlayerProfile>& profile) {
    // The aliasing constructor shares ownership of the profile while pointing at its member, so no
    // list is copied and edits through the handle change the profile itself.
    return profile ? std::shared_ptr<AssistantList>(profile, &profile->assistants) : nullptr;
}

// Without a current profile this writes the error line under the given operation name and saves
// nothing.
void SaveCurrentProfile(std::string_view operation) {
    if (auto profile = RequireCurrentProfile(operation)) SaveStore::GetInstance().SaveProfile(profile, ProfileSaveOrigin::Normal);
}

// Looks the record up by address in the current profile to find its shared handle. Without event
// hub nothing happens.
void RaiseSlotChanged(AssistantRecord& assistant) {
    Ref<GameEvents> events = GameEvents::GetInstance();
    if (!events) return;
    // The event carries a shared record; the list's own handle when it holds this one.
    std::shared_ptr<AssistantRecord> handle;
    if (auto profile = CareerContext::Get() ? CareerContext::Get()->profile : nullptr) {
        for (const auto& a : profile->assistants) {
            if (a.get() == &assistant) handle = a;
        }
    }
    // A record outside the profile's list gets a handle that owns nothing, so a listener must not
    // keep it beyond the record's own life.
    if (!handle) handle = std::shared_ptr<AssistantRecord>(std::shared_ptr<AssistantRecord>(), &assistant);
    events->RaiseOnTimedSlotChanged(handle);
}

}  // namespace

// --- AssistantTrips ---------------------------------------------------------------------------

void AssistantTrips::RefreshCityIndex(AssistantRecord& assistant) {
    CareerState* career = CareerContext::Get();
    if (!career) {
        assistant.cityIndex = 0;
        return;
    }
    // The registry is needed for both the nearest and the random choice, so index 0 stands in
    // without it.
    Ref<LocationRegistry> registry = LocationRegistry::GetInstance();
    if (!registry) {
        assistant.cityIndex = 0;
        return;
    }
    if (career->truckObject) {
        assistant.cityIndex = registry->FindNearestLocationIndex(career->truckObject->transform()->position());
    } else {
        assistant.cityIndex = Random::Range(0, static_cast<int>(registry->locations.size()));
    }
}

void AssistantTrips::ResolveDestination(AssistantRecord& assistant) {
    // Without a destination cityIndex keeps its old value; only a city the registry doesn't know
    // turns into 0, by way of -1.
    if (!assistant.job || !assistant.job->destination) return;
    Ref<LocationRegistry> registry = LocationRegistry::GetInstance();
    const int index = registry ? registry->IndexOfLocation(assistant.job->destination->city) : -1;
    assistant.cityIndex = std::max(0, index);
}

// Reads both truckIndex and job from the record, so it has to run before either is cleared.
void AssistantTrips::ReturnTruck(AssistantRecord& assistant) {
    auto profile = RequireCurrentProfile("AssistantRecord.ReturnTruck");
    std::shared_ptr<TruckRecord> truck = profile ? TruckAt(*profile, assistant.truckIndex) : nullptr;
    if (!truck) {
        Debug::LogError("AssistantRecord.ReturnTruck: no truck at index " + std::to_string(assistant.truckIndex));
        return;
    }
    if (assistant.job && assistant.job->destination) {
        truck->SetPosition(assistant.job->destination->parkingPosition);
        truck->SetRotation(assistant.job->destination->parkingRotation);
    } else {
        // The truck is still released below; it just keeps the position it had.
        Debug::LogError("AssistantRecord.ReturnTruck: the job has no destination");
    }
    truck->available = true;
}

// --- AssistantManager -------------------------------------------------------------------------

void AssistantManager::OnEnable() {
    // OnDisable removes the same two handlers, so a disabled manager finishes no jobs on a tick.
    GameEvents::AddOnProfileLoaded(this, &AssistantManager::OnProfileLoaded);
    GameEvents::AddOnGameClockTick(this, &AssistantManager::OnClockTick);
}

void AssistantManager::OnDisable() {
    GameEvents::RemoveOnProfileLoaded(this, &AssistantManager::OnProfileLoaded);
    GameEvents::RemoveOnGameClockTick(this, &AssistantManager::OnClockTick);
}

void AssistantManager::OnProfileLoaded() {
    // Taking a new handle also lets go of the earlier profile. Without a current profile the old
    // handle stays.
    if (CareerState* career = CareerContext::Get(); career && career->profile) assistants = ListOf(career->profile);
}

void AssistantManager::OnClockTick() {
    if (!assistants) return;
    const int now = TimeUtil::GetUtcMinutesSinceEpoch();
    for (const auto& assistant : *assistants) {
        // The comparison is strict: a job due at minute 500 completes on the first tick at minute
        // 501 or later. The loop is walking the profile's list while it completes jobs, so nothing
        // called from there may add or remove assistants.
        if (assistant && assistant->state == AssistantState::OnJob && assistant->dueTime < now) CompleteAssistantJob(*assistant);
    }
}

// Settles a finished job in a fixed order: pay, destination city, truck, rest rule, event,
// clearing, save. The state leaves OnJob first, so a later tick doesn't complete the same job
// again.
void AssistantManager::CompleteAssistantJob(AssistantRecord& a) {
    auto profile = RequireCurrentProfile("AssistantManager.CompleteAssistantJob");
    a.state = AssistantState::Idle;
    // An empty job stands in for a missing one, so the pay and distance reads below need no null
    // checks. The local handle also keeps the job alive when the record gets a new one.
    std::shared_ptr<DeliveryJob> job = a.job ? a.job : std::make_shared<DeliveryJob>();
    float skills = 0.0f;
    if (job->cargo) {
        for (const auto& skill : job->cargo->skills) {
            // Skill values add up as fractions of the pay, one for each skill the cargo lists.
            if (skill && profile) skills += profile->GetSkillValue(skill->name());
        }
    } else {
        Debug::LogError("AssistantManager.CompleteAssistantJob: the job has no cargo");
    }
    int distance = job->distance;
    // With a non-zero unit setting the distance is converted from kilometres to miles and
    // truncated before the threshold test: 161 becomes 100.
    if (SettingsStore::GetDistanceUnit() != 0) distance = static_cast<int>(static_cast<float>(distance) / 1.609344f);
    CareerState* career = CareerContext::Get();
    if (career && distance > career->longDistanceThreshold && profile) skills += profile->GetSkillValue(PlayerProfile::kLongDistanceSkill);
    const int pay = GetPayAfterShare(a, *job);
    // The bonus is worked out on the pay left after the assistant's share: with 750 left and
    // skills of 0.5, the player earns 750 + 375 = 1125.
    const int earned = pay + static_cast<int>(skills * static_cast<float>(pay));
    if (profile) InGameWallet::AddMoney(earned, profile->GetStats()->money);
    if (completionClip) AudioHelpers::PlayOneShot(completionClip);
    // Both calls use the finished job's destination, and ReturnTruck also needs truckIndex, so
    // they come before the record is cleared.
    AssistantTrips::ResolveDestination(a);
    AssistantTrips::ReturnTruck(a);
    if (Ref<ToastCenter> toasts = ToastCenter::GetInstance()) {
        toasts->ShowToastById(kCompletionToast);
    } else {
        Debug::LogError("AssistantManager.CompleteAssistantJob: no toast centre");
    }
    // The rest rule, on the career clock.
    Ref<TimedStateManager> timed = TimedStateManager::GetInstance();
    const int threshold = timed ? timed->restThreshold : kDefaultRestThreshold;
    const int duration = timed ? timed->restDuration : kDefaultRestDuration;
    // Fatigue has to exceed the threshold: with the default 720, a value of 720 leaves the
    // assistant Idle and 723 starts a rest. At career clock 1000 with the default duration,
    // dueTime becomes 1480.
    if (a.fatigue > threshold && profile) {
        a.state = AssistantState::Resting;
        a.dueTime = profile->GetStats()->GetClock() + duration;
    }
    // Raised while the record still carries the finished job and its truck index. Both are cleared
    // next, and the save comes last so that it stores the cleared record.
    RaiseSlotChanged(a);
    a.truckIndex = -1;
    a.job = std::make_shared<DeliveryJob>();
    SaveCurrentProfile("AssistantManager.CompleteAssistantJob");
}

void AssistantManager::CancelAssistantJob(AssistantRecord& a) {
    auto profile = RequireCurrentProfile("AssistantManager.CancelAssistantJob");
    if (profile) {
        // The fee comes from the job on the record, so it is charged before the job is replaced
        // below. The cost is negated because AddMoney adds to the balance.
        InGameWallet::AddMoney(-GetAssistantJobCost(a), profile->GetStats()->money);
        if (auto truck = TruckAt(*profile, a.truckIndex)) truck->available = true;
    }
    a.job = std::make_shared<DeliveryJob>();
    a.state = AssistantState::Idle;
    RaiseSlotChanged(a);
    SaveCurrentProfile("AssistantManager.CancelAssistantJob");
}

int AssistantManager::GetAssistantJobCost(const AssistantRecord& a) {
    const float b = static_cast<float>(a.job ? a.job->GetCancellationFee() : 0);
    // The player pays the fee less the assistant's share: a fee of 200 at 25 percent costs 200 -
    // 50 = 150. Without a job the cost is 0, and fractions are cut off.
    return static_cast<int>(b + b * (static_cast<float>(a.sharePercent) / -100.0f));
}

int AssistantManager::GetPayAfterShare(const AssistantRecord& a, const DeliveryJob& job) {
    const float p = static_cast<float>(job.pay);
    // For a pay of 1000 and a share of 25 percent, 1000 + 1000 x -0.25 leaves 750.
    return static_cast<int>(p + p * (static_cast<float>(a.sharePercent) / -100.0f));
}

int AssistantManager::GetJobDurationMinutes(const DeliveryJob* job, TruckRecord* truck) const {
    if (!job) {
        Debug::LogError("AssistantManager.GetJobDurationMinutes: no job");
        return kFallbackMinutes;
    }
    if (job->distance == 0) {
        Debug::LogError("AssistantManager.GetJobDurationMinutes: the job has distance 0");
        return kFallbackMinutes;
    }
    const float distance = static_cast<float>(job->distance);
    if (!truck) {
        Debug::LogError("AssistantManager.GetJobDurationMinutes: no truck; using the fallback speed");
        // At the default fallback speed of 60 a distance of 120 takes 120 minutes.
        return static_cast<int>(distance / fallbackSpeed * 60.0f);
    }
    // Both calls update the truck record itself, and cachedTopSpeed is read only after them, so
    // asking for a duration is not free of side effects.
    truck->RefreshCachedParameters();
    truck->ApplySpeedLimiter();
    Debug::Log("Assistant truck top speed: " + std::to_string(truck->cachedTopSpeed));
    // A cached top speed of 100 with the default factor 0.08 gives 8, so a distance of 400 takes
    // 400 / 8 x 60 = 3000 minutes.
    const float speed = truck->cachedTopSpeed * speedFactor;
    const float minutes = distance / speed * 60.0f;
    // Written as a negated comparison so that a NaN speed is caught too; the second test catches a
    // speed so small that the minutes overflow to infinity. Either would make the conversion to
    // int undefined.
    if (!(speed > 0.0f) || !std::isfinite(minutes)) {
        Debug::LogError("AssistantManager.GetJobDurationMinutes: the truck's speed is zero");
        return kFallbackMinutes;
    }
    return static_cast<int>(minutes);
}

// Only meaningful while the assistant is OnJob, since a rest's dueTime counts on the career clock.
// The result is negative once the job is overdue.
int AssistantManager::GetMinutesLeft(const AssistantRecord& a) { return a.dueTime - TimeUtil::GetUtcMinutesSinceEpoch(); }

std::string AssistantManager::FormatMinutes(int minutes) {
    // Counts the running minute as a whole one, in step with the strict test in OnClockTick: 0
    // minutes left shows "0 h 01", and -1, when the job may complete, shows the finished text. 64
    // minutes become 65 and show "1 h 05".
    const int t = minutes + 1;
    if (t <= 0) return std::string(kFinishedText);
    const int hours = static_cast<int>(static_cast<float>(t) / 60.0f);
    const int rest = static_cast<int>(std::fmod(static_cast<float>(t), 60.0f));
    return std::to_string(hours) + " h " + (rest <= 9 ? "0" : "") + std::to_string(rest);
}

std::shared_ptr<AssistantRecord> AssistantManager::FindAssistantForTruck(const std::shared_ptr<TruckRecord>& truck) const {
    // An available truck has no driver, so the search is skipped.
    if (!truck || truck->available) return nullptr;
    CareerState* career = RequireCareerState("AssistantManager.FindAssistantForTruck");
    if (!career || !career->profile) return nullptr;
    const int index = career->IndexOfTruckRecord(truck);
    std::shared_ptr<AssistantRecord> found;
    int matches = 0;
    for (const auto& a : career->profile->assistants) {
        // Matches on the truck index stored in the job, not the assistant's own. If several match,
        // the last one in the list is returned and an error line gives the number.
        if (a && a->job && a->job->truckIndex == index) {
            found = a;
            ++matches;
        }
    }
    if (matches > 1) Debug::LogError("AssistantManager.FindAssistantForTruck: " + std::to_string(matches) + " assistants claim one truck");
    return found;
}

// --- TimedStateManager ------------------------------------------------------------------------

Ref<TimedStateManager> TimedStateManager::GetInstance() { return FindCachedByName(StaticInstanceSlot<TimedStateManager>(), kObjectName); }

// Keeps the object across scene loads, so its list and rest settings outlive the scene it started
// in.
void TimedStateManager::Awake() { Object::DontDestroyOnLoad(gameObject()); }

void TimedStateManager::Start() {
    if (CareerState* career = CareerContext::Get(); career && career->profile) assistants = ListOf(career->profile);
    GameEvents::AddOnGameClockTick(this, &TimedStateManager::OnClockTick);
}

// Slot 2 is stored as "assistants_2.dat".
std::string TimedStateManager::SlotName(int slot) { return std::string(kSlotPrefix) + std::to_string(slot) + std::string(kSlotSuffix); }

void TimedStateManager::LoadSlot(int slot) {
    const std::string name = SlotName(slot);
    if (!CloudFiles::Exists(name)) return;
    try {
        // Assigned only once the load has succeeded, so a SaveException leaves the old list in
        // place. The loaded list is separate from the profile's: later ticks here change the
        // loaded records.
        assistants = std::make_shared<AssistantList>(CloudFiles::Load<AssistantList>(name));
    } catch (const SaveException& e) {
        Debug::LogError("TimedStateManager.LoadSlot: " + name + " could not be read (" + e.what() + "); the list is kept");
    }
}

// Without a list an empty one is written, so the slot file then loads as no assistants.
void TimedStateManager::SaveSlot(int slot) const { CloudFiles::Save(assistants ? *assistants : AssistantList{}, SlotName(slot)); }

void TimedStateManager::OnClockTick() {
    if (!assistants) return;
    auto profile = CareerContext::Get() ? CareerContext::Get()->profile : nullptr;
    if (!profile) return;
    // Career clock ticks, the unit a rest's dueTime is stored in.
    const int now = profile->GetStats()->GetClock();
    for (const auto& a : *assistants) {
        if (!a) continue;
        // Done needs no due time and is settled on the next tick. Fatigue is kept when the
        // assistant goes Idle, so it goes on building up towards a rest.
        if (a->state == AssistantState::Done) {
            a->state = a->fatigue > restThreshold ? AssistantState::Resting : AssistantState::Idle;
            if (a->state == AssistantState::Resting) a->dueTime = now + restDuration;
            a->job = std::make_shared<DeliveryJob>();
            if (auto truck = TruckAt(*profile, a->truckIndex)) truck->available = true;
        } else if (a->state == AssistantState::Resting && a->dueTime < now) {
            a->state = AssistantState::Idle;
            a->fatigue = 0;
        }
    }
}

// The assistants list is not reflected; it is taken from the profile at run time.
ENGINE_REFLECT_DEFINE(AssistantManager, "AssistantManager", Base<MonoBehaviour>(), Field("fallbackSpeed", &AssistantManager::fallbackSpeed),
                      Field("speedFactor", &AssistantManager::speedFactor), Field("completionClip", &AssistantManager::completionClip));
ENGINE_REFLECT_DEFINE(TimedStateManager, "TimedStateManager", Base<MonoBehaviour>(), Field("restThreshold", &TimedStateManager::restThreshold),
                      Field("restDuration", &TimedStateManager::restDuration));

}  // namespace longhaul
