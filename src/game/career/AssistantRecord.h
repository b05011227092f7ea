#pragma once
// One hired assistant. Only its id is kept so far; the assistant's job, state, due time and share
// come with the assistants.
#include "game/Platform.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class AssistantRecord {
public:
    int id = 0;
};

ENGINE_REFLECT_DECLARE_CLASS(AssistantRecord);

}  // namespace longhaul
