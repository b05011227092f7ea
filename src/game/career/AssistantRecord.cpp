#include "game/career/AssistantRecord.h"

#include "game/career/DeliveryJob.h"

namespace longhaul {

AssistantRecord::AssistantRecord() : job(std::make_shared<DeliveryJob>()) {}

}  // namespace longhaul
