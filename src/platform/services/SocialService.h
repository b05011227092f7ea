#pragma once
// The social network the game reports app events to and shares through: initialisation, the
// app-activation report, app events, login with read permissions, app requests to friends, link
// sharing and graph queries. Answers arrive as a SocialResult (an error text and the raw JSON
// text) through callbacks that run on the main thread at the start of a later frame.
//
// Back ends: the local one (the default) never initialises unless ServiceConfig::social.logFile
// is configured; then it records the activation and app events as JSON lines in that file and
// answers every login, request, share and query with an error, as a network that cannot be
// reached would. Tests install the ScriptedSocialBackend.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

struct SocialResult {
    std::string error;      // empty when the call succeeded
    std::string rawResult;  // the service's answer, JSON text
    bool cancelled = false;
    bool HasError() const { return !error.empty(); }
};

using SocialCallback = std::function<void(const SocialResult&)>;
using SocialParameters = std::map<std::string, std::string>;

enum class SocialHttpMethod { Get, Post, Delete };

struct AppRequestOptions {
    std::string message;
    std::vector<std::string> to;
    std::vector<std::string> filters;
    std::vector<std::string> excludeIds;
    std::optional<int> maxRecipients;
    std::string data;
    std::string title;
};

// Thrown by a call that needs the service before it has initialised.
class SocialException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SocialBackend : public std::enable_shared_from_this<SocialBackend> {
public:
    // Operation names, as recorded and as scripted.
    static constexpr std::string_view kInit = "Init";
    static constexpr std::string_view kActivateApp = "ActivateApp";
    static constexpr std::string_view kLogAppEvent = "LogAppEvent";
    static constexpr std::string_view kLogIn = "LogInWithReadPermissions";
    static constexpr std::string_view kAppRequest = "AppRequest";
    static constexpr std::string_view kShareLink = "ShareLink";
    static constexpr std::string_view kGraphQuery = "GraphQuery";

    virtual ~SocialBackend() = default;

    bool IsInitialized() const { return initialized_; }
    // Throws SocialException before initialisation.
    bool IsLoggedIn() const;

    // Starts the initialisation; `onInitComplete` runs once it has completed (never, when the
    // service cannot initialise). Initialising twice is refused.
    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame);

    // Each of these throws SocialException before initialisation.
    void ActivateApp();
    void LogAppEvent(std::string_view name, std::optional<float> valueToSum, const SocialParameters& parameters);
    // A successful (not cancelled) answer logs the user in.
    void LogInWithReadPermissions(const std::vector<std::string>& permissions, SocialCallback callback);
    void AppRequest(const AppRequestOptions& options, SocialCallback callback);
    // An empty callback is allowed.
    void ShareLink(std::string_view url, std::string_view title, std::string_view description,
                   std::string_view photoUrl, SocialCallback callback);
    void GraphQuery(std::string_view path, SocialHttpMethod method, SocialCallback callback);

protected:
    // Whether Init completes.
    virtual bool CanInitialize() const = 0;
    // The answer to a call of a login, request, share or query operation.
    virtual SocialResult Answer(std::string_view operation) = 0;
    // Keeps the record of one call.
    virtual void Record(std::string_view operation, nlohmann::json details) = 0;
    // Reads of the login state are counted by the scripted back end.
    virtual void OnLoginStateRead() const {}

    void SetInitializedState(bool value) { initialized_ = value; }
    void SetLoggedInState(bool value) { loggedIn_ = value; }

private:
    void RequireInitialized(std::string_view operation) const;
    void Deliver(std::string_view operation, SocialCallback callback, bool isLogin);

    bool initialized_ = false;
    bool initStarted_ = false;
    bool loggedIn_ = false;
};

// The local back end (see the file comment).
class LocalSocialBackend final : public SocialBackend {
protected:
    bool CanInitialize() const override;
    SocialResult Answer(std::string_view operation) override;
    void Record(std::string_view operation, nlohmann::json details) override;
};

class SocialService {
public:
    // The installed back end (the local one unless a test installed another).
    static SocialBackend& backend();
    // Installs a back end until the platform reset; returns it.
    template <class T>
    static std::shared_ptr<T> Install(std::shared_ptr<T> backend) {
        InstallBackend(backend);
        return backend;
    }

private:
    static void InstallBackend(std::shared_ptr<SocialBackend> backend);
};

}  // namespace engine
