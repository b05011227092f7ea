#include "platform/core/Messages.h"

#include <deque>

#include "platform/core/MonoBehaviour.h"

namespace engine {
namespace {
// Registrations are made once per class and kept for the whole process (not reset).
std::deque<MessageEntry>& Entries() {
    static std::deque<MessageEntry> entries;
    return entries;
}
}  // namespace

void MessageTable::Add(MessageEntry entry) { Entries().push_back(std::move(entry)); }

const MessageEntry* MessageTable::Find(std::string_view name, MonoBehaviour& target, bool routine) {
    for (const MessageEntry& e : Entries()) {
        if (e.isRoutine == routine && e.name == name && e.accepts(target)) return &e;
    }
    return nullptr;
}

}  // namespace engine
