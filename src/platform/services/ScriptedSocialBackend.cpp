/*
 * Keeps one first-in, first-out queue of answers per operation and a single list of calls across
 * operations. Tests fill the queues before the code under test runs, then inspect the recorded
 * calls.
 */
#include "platform/services/ScriptedSocialBackend.h"

#include <utility>

namespace engine {

void ScriptedSocialBackend::QueueAnswer(std::string_view operation, SocialResult result) {
    answers_[std::string(operation)].push_back(std::move(result));
}

std::size_t ScriptedSocialBackend::queuedAnswers(std::string_view operation) const {
    // The map's transparent comparison allows a lookup by string_view without building a string.
    const auto it = answers_.find(operation);
    return it == answers_.end() ? 0 : it->second.size();
}

std::vector<ScriptedSocialBackend::Call> ScriptedSocialBackend::CallsTo(std::string_view operation) const {
    std::vector<Call> out;
    for (const Call& call : calls_) {
        if (call.operation == operation) out.push_back(call);
    }
    return out;
}

SocialResult ScriptedSocialBackend::Answer(std::string_view operation) {
    const auto it = answers_.find(operation);
    // Both tests are needed, because a queue that has been used up stays in the map.
    if (it == answers_.end() || it->second.empty()) {
        return SocialResult{"no scripted answer for " + std::string(operation), {}, false};
    }
    // Moved out before pop_front destroys the element, so each answer is given once.
    SocialResult result = std::move(it->second.front());
    it->second.pop_front();
    return result;
}

void ScriptedSocialBackend::Record(std::string_view operation, nlohmann::json details) {
    calls_.push_back(Call{std::string(operation), std::move(details)});
}

}  // namespace engine
