/*
 * Builds a new assistant record and describes its fields and states to the reflection system by
 * name. This is separate from the binary save layout, which has its own field order and leaves
 * cityIndex out.
 */
#include "game/career/AssistantRecord.h"

#include "game/career/DeliveryJob.h"

namespace longhaul {

// Defined here because make_shared needs the complete DeliveryJob, which the header only declares.
// A fresh record thus has a job that can be read without a null check.
AssistantRecord::AssistantRecord() : job(std::make_shared<DeliveryJob>()) {}

ENGINE_REFLECT_DEFINE(AssistantState, "AssistantState", Enumerator("Idle", AssistantState::Idle),
                      Enumerator("OnJob", AssistantState::OnJob), Enumerator("Resting", AssistantState::Resting),
                      Enumerator("Done", AssistantState::Done));

ENGINE_REFLECT_DEFINE_CLASS(AssistantRecord, "AssistantRecord", Field("id", &AssistantRecord::id),
                            Field("name", &AssistantRecord::name), Field("namedByPlayer", &AssistantRecord::namedByPlayer),
                            // An absent social id reads as the empty text, and the empty text sets none.
                            Property(
                                "socialId", [](const AssistantRecord& a) { return a.socialId.value_or(std::string()); },
                                [](AssistantRecord& a, const std::string& value) {
                                    // Keeps "no id" in one form: an id that was absent comes back
                                    // absent after a round trip through the text.
                                    a.socialId = value.empty() ? std::nullopt : std::optional<std::string>(value);
                                }),
                            Field("sharePercent", &AssistantRecord::sharePercent),
                            Field("cityIndex", &AssistantRecord::cityIndex), Field("job", &AssistantRecord::job),
                            Field("state", &AssistantRecord::state), Field("dueTime", &AssistantRecord::dueTime),
                            Field("fatigue", &AssistantRecord::fatigue), Field("truckIndex", &AssistantRecord::truckIndex));

}  // namespace longhaul
