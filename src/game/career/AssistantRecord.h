#pragma once
// One hired assistant: a driver who delivers a job on their own with one of the player's trucks.
// Saved inside the career profile (PlayerProfile::assistants); cityIndex is worked out again
// rather than saved. What the assistants do with these fields comes with the assistant managers.
#include <memory>
#include <optional>
#include <string>

#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class DeliveryJob;

// Stored as its int32 value; a loaded value outside 0..3 is kept as it is.
enum class AssistantState : int { Idle = 0, OnJob = 1, Resting = 2, Done = 3 };

class AssistantRecord {
public:
    // `job` is a new empty job; every other field is zero, false or absent.
    AssistantRecord();

    // Fields in declaration order.
    int id = 0;                // at hire: the profile's largest assistant id plus 1
    std::string name;          // display name
    bool namedByPlayer = false;  // the player typed the name (rather than picking a people-list entry)
    std::optional<std::string> socialId;  // the people-list entry's id; absent for player-named ones
    int sharePercent = 0;      // the assistant's share of a job's pay, in percent
    int cityIndex = 0;         // into the location registry's list; not saved
    std::shared_ptr<DeliveryJob> job;  // the job driven; an empty job when none
    AssistantState state = AssistantState::Idle;
    int dueTime = 0;           // when the running job or rest ends
    int fatigue = 0;           // +3 per job started, 0 after a rest
    int truckIndex = 0;        // into the profile's trucks; -1 after a completed job
};

ENGINE_REFLECT_DECLARE(AssistantState);
ENGINE_REFLECT_DECLARE_CLASS(AssistantRecord);

}  // namespace longhaul
