#pragma once
// The assistants' list as an object file (the timed-state slot files): the list in the same
// layout as inside a profile, byte 0, int32 count, then each record by its save handler.
#include <memory>
#include <string_view>
#include <vector>

#include "game/career/AssistantRecord.h"
#include "game/save/ObjectFile.h"

namespace longhaul {

using AssistantList = std::vector<std::shared_ptr<AssistantRecord>>;

template <>
struct ObjectFileCodec<AssistantList> {
    static constexpr std::string_view kTypeMark = "Longhaul.AssistantRecordList";
    // A missing record in the list throws SaveException.
    static void Write(const AssistantList& value, SaveWriter& writer);
    static AssistantList Read(SaveReader& reader);
};

}  // namespace longhaul
