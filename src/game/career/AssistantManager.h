#pragma once
// Assistants at work: AssistantManager finishes their jobs on the wall clock, pays the player,
// prices cancellations, times jobs and formats the time texts; TimedStateManager rests them on
// the career clock and keeps the slot copies of the list.
//
// dueTime is read by state: an OnJob assistant's dueTime is in UTC wall-clock minutes since 1970
// (TimeUtil::GetUtcMinutesSinceEpoch, so daylight-saving changes move nothing); a Resting
// assistant's dueTime is in career-clock ticks. Only AssistantManager finishes OnJob jobs, and it
// applies the rest rule when it does: fatigue above restThreshold rests the assistant until the
// career clock + restDuration (both from TimedStateManager, else 720 and 480).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/career/AssistantListCodec.h"
#include "game/career/AssistantRecord.h"
#include "game/core/SceneSingleton.h"
#include "platform/assets/AudioClip.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class DeliveryJob;
class TruckRecord;

namespace AssistantTrips {
// cityIndex: 0 without a career; the location nearest the player truck when there is one; else
// a random location.
void RefreshCityIndex(AssistantRecord& assistant);
// cityIndex = max(0, the index of the job's destination city) when the job has a destination.
void ResolveDestination(AssistantRecord& assistant);
// The truck at truckIndex stands at the job's destination (an error without one) and is
// available again.
void ReturnTruck(AssistantRecord& assistant);
}  // namespace AssistantTrips

class AssistantManager : public SceneSingleton<AssistantManager> {
public:
    static constexpr int kDefaultRestThreshold = 720;
    static constexpr int kDefaultRestDuration = 480;
    static constexpr int kFallbackMinutes = 5;
    static constexpr int kCompletionToast = 1;
    static constexpr std::string_view kFinishedText = "Finished";

    float fallbackSpeed = 60.0f;
    float speedFactor = 0.08f;
    Ref<AudioClip> completionClip;
    // The current profile's list (the same object, not a copy); none before a profile loads.
    std::shared_ptr<AssistantList> assistants;

    void OnEnable() override;
    void OnDisable() override;
    void OnProfileLoaded();
    // Completes every OnJob assistant whose dueTime is below the current UTC minute.
    void OnClockTick();

    void CompleteAssistantJob(AssistantRecord& assistant);
    void CancelAssistantJob(AssistantRecord& assistant);
    static int GetAssistantJobCost(const AssistantRecord& assistant);
    static int GetPayAfterShare(const AssistantRecord& assistant, const DeliveryJob& job);
    // truncate(distance / (cachedTopSpeed x speedFactor) x 60); 5 (with an error line) without a
    // job, for distance 0 or for a zero speed; fallbackSpeed without a truck.
    int GetJobDurationMinutes(const DeliveryJob* job, TruckRecord* truck) const;
    static int GetMinutesLeft(const AssistantRecord& assistant);
    static std::string FormatMinutes(int minutes);
    static std::string GetTimeLeftText(const AssistantRecord& assistant) { return FormatMinutes(GetMinutesLeft(assistant)); }
    std::string GetDurationText(const DeliveryJob* job, TruckRecord* truck) const {
        return FormatMinutes(GetJobDurationMinutes(job, truck));
    }
    std::shared_ptr<AssistantRecord> FindAssistantForTruck(const std::shared_ptr<TruckRecord>& truck) const;
};

class TimedStateManager : public MonoBehaviour {
public:
    static constexpr std::string_view kObjectName = "TimedStateManager";
    static constexpr std::string_view kSlotPrefix = "assistants_";
    static constexpr std::string_view kSlotSuffix = ".dat";

    int restThreshold = AssistantManager::kDefaultRestThreshold;
    int restDuration = AssistantManager::kDefaultRestDuration;
    std::shared_ptr<AssistantList> assistants;

    // The cached manager, else the TimedStateManager of the object named kObjectName.
    static Ref<TimedStateManager> GetInstance();

    void Awake() override;
    void Start() override;
    // The slot file's list replaces `assistants`; a missing file keeps it, and a damaged file or
    // one of another type logs one error naming it and keeps it too.
    void LoadSlot(int slot);
    void SaveSlot(int slot) const;
    static std::string SlotName(int slot);
    // Ends rests that are due and handles Done assistants; OnJob assistants are left to
    // AssistantManager.
    void OnClockTick();
};

ENGINE_REFLECT_DECLARE(AssistantManager);
ENGINE_REFLECT_DECLARE(TimedStateManager);

}  // namespace longhaul
