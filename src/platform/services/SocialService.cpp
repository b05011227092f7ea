/*
 * Runs the social calls through one fixed sequence: check that the service is initialised, record
 * the call, ask the back end for an answer, and post that answer to the main-thread queue.
 * SocialBackend owns the sequence and the login state, while a derived class supplies
 * CanInitialize, Record and Answer. Init must come first, and its completion is queued as well, so
 * calls made right after Init still throw. SocialService holds the installed back end and creates
 * the local one on demand.
 */
#include "platform/services/SocialService.h"

#include <utility>

#include "platform/core/Reset.h"
#include "platform/io/Debug.h"
#include "platform/services/JsonLinesLog.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/ServiceConfig.h"

namespace engine {
namespace {

using nlohmann::json;

constexpr const char* kUnavailable = "the social network cannot be reached from this machine";

std::shared_ptr<SocialBackend>& Installed() {
    static std::shared_ptr<SocialBackend> backend;
    return backend;
}

// Dropping the back end also drops its initialised and logged-in state; the next backend() call
// starts with a fresh local one.
ResetHook resetHook([] { Installed().reset(); });

std::string_view MethodName(SocialHttpMethod method) {
    switch (method) {
        case SocialHttpMethod::Get: return "GET";
        case SocialHttpMethod::Post: return "POST";
        case SocialHttpMethod::Delete: return "DELETE";
    }
    // Reached when the enum holds a value outside the three cases, for example through a cast.
    return "GET";
}

}  // namespace

bool SocialBackend::IsLoggedIn() const {
    // Comes before the check, so the hook sees a read that ends in an exception too.
    OnLoginStateRead();
    RequireInitialized("IsLoggedIn");
    return loggedIn_;
}

void SocialBackend::RequireInitialized(std::string_view operation) const {
    if (!initialized_) throw SocialException(std::string(operation) + ": the social service is not initialised");
}

void SocialBackend::Init(std::function<void()> onInitComplete, std::function<void(bool)>) {
    if (initStarted_) throw SocialException("Init: the social service is already initialising");
    // Set before CanInitialize is asked and not cleared here, so a second Init throws even when
    // the first could not complete.
    initStarted_ = true;
    Record(kInit, json::object());
    if (!CanInitialize()) return;
    MainThreadQueue::Install();
    // The queued task must not keep the back end alive: if it is gone by then, the task does
    // nothing and the callback is not run. weak_from_this needs an object owned by a shared_ptr;
    // otherwise lock() would fail every time.
    std::weak_ptr<SocialBackend> self = weak_from_this();
    MainThreadQueue::Post([self, done = std::move(onInitComplete)] {
        auto backend = self.lock();
        if (!backend) return;
        // Set before the callback, so that the callback can already make calls that need an
        // initialised service.
        backend->initialized_ = true;
        if (done) done();
    });
}

void SocialBackend::ActivateApp() {
    RequireInitialized(kActivateApp);
    Record(kActivateApp, json::object());
}

void SocialBackend::LogAppEvent(std::string_view name, std::optional<float> valueToSum, const SocialParameters& parameters) {
    RequireInitialized(kLogAppEvent);
    Record(kLogAppEvent, {{"name", std::string(name)},
                          {"valueToSum", valueToSum ? json(*valueToSum) : json(nullptr)},
                          {"parameters", parameters}});
}

void SocialBackend::LogInWithReadPermissions(const std::vector<std::string>& permissions, SocialCallback callback) {
    RequireInitialized(kLogIn);
    Record(kLogIn, {{"permissions", permissions}});
    Deliver(kLogIn, std::move(callback), true);
}

void SocialBackend::AppRequest(const AppRequestOptions& options, SocialCallback callback) {
    RequireInitialized(kAppRequest);
    Record(kAppRequest, {{"message", options.message},
                         {"to", options.to},
                         {"filters", options.filters},
                         {"excludeIds", options.excludeIds},
                         {"maxRecipients", options.maxRecipients ? json(*options.maxRecipients) : json(nullptr)},
                         {"data", options.data},
                         {"title", options.title}});
    Deliver(kAppRequest, std::move(callback), false);
}

void SocialBackend::ShareLink(std::string_view url, std::string_view title, std::string_view description,
                              std::string_view photoUrl, SocialCallback callback) {
    RequireInitialized(kShareLink);
    Record(kShareLink, {{"url", std::string(url)},
                        {"title", std::string(title)},
                        {"description", std::string(description)},
                        {"photoUrl", std::string(photoUrl)}});
    Deliver(kShareLink, std::move(callback), false);
}

void SocialBackend::GraphQuery(std::string_view path, SocialHttpMethod method, SocialCallback callback) {
    RequireInitialized(kGraphQuery);
    Record(kGraphQuery, {{"path", std::string(path)}, {"method", std::string(MethodName(method))}});
    Deliver(kGraphQuery, std::move(callback), false);
}

void SocialBackend::Deliver(std::string_view operation, SocialCallback callback, bool isLogin) {
    // Taken before the early return, so the back end is asked once per call whether or not there
    // is a callback. The answer is thus fixed at call time, not at delivery.
    SocialResult answer = Answer(operation);
    // A login goes on without a callback, because the queued task also has to update loggedIn_.
    if (!callback && !isLogin) return;
    MainThreadQueue::Install();
    std::weak_ptr<SocialBackend> self = weak_from_this();
    MainThreadQueue::Post([self, isLogin, answer = std::move(answer), done = std::move(callback)] {
        auto backend = self.lock();
        if (!backend) return;
        // Updated before the callback runs, so IsLoggedIn() inside it already gives the new state.
        if (isLogin && !answer.HasError() && !answer.cancelled) backend->loggedIn_ = true;
        if (done) done(answer);
    });
}

bool LocalSocialBackend::CanInitialize() const { return !ServiceConfig::Current().social.logFile.empty(); }

// The error text is not empty, so HasError() is true and a login through this back end leaves
// loggedIn_ false.
SocialResult LocalSocialBackend::Answer(std::string_view) { return SocialResult{kUnavailable, {}, false}; }

void LocalSocialBackend::Record(std::string_view operation, json details) {
    const std::string& file = ServiceConfig::Current().social.logFile;
    // Init records before it asks CanInitialize, so this is reached with no file configured.
    if (file.empty()) return;
    details["call"] = std::string(operation);
    // A failed write is only logged; the social call itself carries on and its callback still gets
    // an answer.
    if (FileStatus written = JsonLinesLog::Append(file, details); !written) {
        Debug::LogWarning("Social record not written: " + written.error());
    }
}

SocialBackend& SocialService::backend() {
    auto& installed = Installed();
    if (!installed) installed = std::make_shared<LocalSocialBackend>();
    return *installed;
}

// Installing a null pointer makes the next backend() call create the local back end.
void SocialService::InstallBackend(std::shared_ptr<SocialBackend> backend) { Installed() = std::move(backend); }

}  // namespace engine
