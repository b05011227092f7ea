#pragma once
// A social back end for tests: initialises when asked (unless told not to), answers each login,
// request, share and query with the next scripted result queued for that operation (an error
// when none is queued), and records every call in memory.
//
//     auto social = SocialService::Install(std::make_shared<ScriptedSocialBackend>());
//     social->QueueSuccess(SocialBackend::kLogIn, R"({"logged_in":true})");
//     social->QueueError(SocialBackend::kAppRequest, "cancelled by the user");
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/SocialService.h"

namespace engine {

class ScriptedSocialBackend final : public SocialBackend {
public:
    struct Call {
        std::string operation;
        nlohmann::json details;
    };

    void QueueAnswer(std::string_view operation, SocialResult result);
    void QueueSuccess(std::string_view operation, std::string rawResult) {
        QueueAnswer(operation, SocialResult{{}, std::move(rawResult), false});
    }
    void QueueError(std::string_view operation, std::string error) {
        QueueAnswer(operation, SocialResult{std::move(error), {}, false});
    }
    std::size_t queuedAnswers(std::string_view operation) const;

    // Whether Init completes (default true).
    void SetCanInitialize(bool value) { canInitialize_ = value; }
    // Puts the service in a state directly, without a call.
    void SetInitialized(bool value) { SetInitializedState(value); }
    void SetLoggedIn(bool value) { SetLoggedInState(value); }

    const std::vector<Call>& calls() const { return calls_; }
    // The recorded calls of one operation, in call order.
    std::vector<Call> CallsTo(std::string_view operation) const;
    // How often the login state was read.
    int loginStateReads() const { return loginStateReads_; }

protected:
    bool CanInitialize() const override { return canInitialize_; }
    SocialResult Answer(std::string_view operation) override;
    void Record(std::string_view operation, nlohmann::json details) override;
    void OnLoginStateRead() const override { ++loginStateReads_; }

private:
    bool canInitialize_ = true;
    std::map<std::string, std::deque<SocialResult>, std::less<>> answers_;
    std::vector<Call> calls_;
    mutable int loginStateReads_ = 0;
};

}  // namespace engine
