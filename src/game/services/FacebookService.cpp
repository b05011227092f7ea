/*
 * Wraps the social backend for the game: start-up, login, friend invitations, sharing, a
 * permission check and app events. Actions that need a user pass through BeginPendingAction, which
 * remembers the action's name and starts a login when nobody is logged in; OnLoginResult then
 * repeats it through RunPendingAction with the arguments kept in the fields. Answers come back
 * through handlers made by Bind, and an invitation takes two of them in turn before the requester
 * is told. Exceptions from starting a backend request are caught and logged, and for logins and
 * invitations also reported as a failure. InitOrActivate has to come first, since IsLoggedIn is
 * false until the backend is initialised.
 */
#include "game/services/FacebookService.h"

#include <any>
#include <cctype>
#include <stdexcept>

#include "game/core/PersistentService.h"
#include "game/core/SceneSingleton.h"
#include "game/services/JsonNode.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

ENGINE_REFLECT_DEFINE(FacebookService, "FacebookService", Base<MonoBehaviour>());

namespace {

constexpr std::string_view kAppEventError = "Social app event failed: ";
constexpr std::string_view kCallError = "Social call failed: ";
constexpr std::string_view kInviteError = "Friend invitation failed: ";
constexpr std::string_view kShareErrorStatus = "Share failed: ";
constexpr std::string_view kInviteMessage = "Drive with me in Longhaul!";
constexpr std::string_view kInviteData = "invite";
constexpr std::string_view kInviteTitle = "Invite a friend";
constexpr std::string_view kShareDescriptionPrefix = "I just delivered ";
constexpr std::string_view kShareDescriptionSuffix = " in Longhaul.";
constexpr std::string_view kRequestIdField = "request";
// The same field name appears in two answers with different shapes: the app request's answer holds
// an array of recipients here, the follow-up query's answer a single object with name and id.
constexpr std::string_view kRecipientsField = "to";
constexpr std::string_view kRecipientField = "to";
constexpr std::string_view kDataField = "data";
constexpr std::string_view kInviteQueryPrefix = "/";
constexpr std::string_view kInviteQuerySeparator = "_";
// Ids that go into a query path.
constexpr std::size_t kMaxIdLength = 64;

// Keeps the callback of the data query between calls; QueryData puts the default handler in when
// it finds it empty.
SocialCallback& DataQueryCallback() {
    static SocialCallback callback;
    return callback;
}

// These values are static and outlive the component. An action name left over here would be run by
// the first login of the next run.
ResetHook resetHook([] {
    FacebookService::pendingAction.clear();
    FacebookService::shareLinkUrl.clear();
    FacebookService::lastShareStatus.clear();
    DataQueryCallback() = nullptr;
});

// The backend is asked for on each use and not cached, so a backend put in place later is picked
// up by the next call.
SocialBackend& Social() { return SocialService::backend(); }

std::string Join(std::string_view a, std::string_view b) { return std::string(a) + std::string(b); }

// The answer's JSON; an answer without a container reads as an empty object.
JsonNodePtr ParseAnswer(const SocialResult& result) {
    JsonNodePtr root = JsonNode::Parse(result.rawResult);
    return root ? root : std::make_shared<JsonObject>();
}

// Letters, digits and underscores only, so that an id cannot change the query's path.
bool IsPlainId(std::string_view id) {
    // An id of 64 characters passes and one of 65 does not; an empty id would leave a hole in the
    // query path.
    if (id.empty() || id.size() > kMaxIdLength) return false;
    for (char c : id) {
        // The cast is required: isalnum is undefined for negative values, which a plain char can
        // hold for bytes above 127.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

const std::string& FalseText() {
    // Taking the text from JsonValue itself keeps the comparison in OnLoginResult in step with how
    // that class spells false.
    static const std::string text = JsonValue(false).GetValue();
    return text;
}

}  // namespace

Ref<FacebookService> FacebookService::GetInstance() {
    return FindCachedByName(StaticInstanceSlot<FacebookService>(), kObjectName);
}

void FacebookService::Awake() { PersistentService::KeepAcrossLoads(*this); }

// Turns a member handler into a callback that can outlast the call. The captured reference is
// tested when the answer arrives, so an answer for a component that is gone is dropped.
SocialCallback FacebookService::Bind(void (FacebookService::*handler)(const SocialResult&)) {
    return [self = MakeRef(this), handler](const SocialResult& result) {
        if (self) (self.get()->*handler)(result);
    };
}

void FacebookService::InitOrActivate() {
    try {
        // Only an initialised backend can be activated directly. On the other path the activation
        // follows in OnInitComplete.
        if (Social().IsInitialized()) {
            Social().ActivateApp();
        } else {
            Social().Init(
                [self = MakeRef(this)] {
                    if (self) self->OnInitComplete();
                },
                [](bool) {});
        }
    } catch (const std::exception& error) {
        Debug::LogWarning(Join(kCallError, error.what()));
    }
}

void FacebookService::OnInitComplete() {
    // The activation catches its own exceptions, so that a failed one cannot keep `ready` from
    // being set and the handlers from being told.
    auto activate = [] {
        try {
            Social().ActivateApp();
        } catch (const std::exception& error) {
            Debug::LogWarning(Join(kCallError, error.what()));
        }
    };
    if (!PlayerPrefs::HasKey(kFirstLaunchKey)) {
        PlayerPrefs::SetInt(kFirstLaunchKey, 1);
        activate();
    }
    activate();
    // Set before the event is raised, so a handler that uses the service at once already finds it
    // ready.
    ready = true;
    if (OnInitialized.HasHandlers()) {
        Debug::Log("Social service initialised");
        OnInitialized.Raise();
    }
    if (Debug::isDebugBuild()) Debug::Log(IsLoggedIn() ? "Social service: logged in" : "Social service: logged out");
}

// The order matters: the backend is not asked about a login before it is initialised.
bool FacebookService::IsLoggedIn() const { return Social().IsInitialized() && Social().IsLoggedIn(); }

void FacebookService::SetShareContent(std::string first, std::string second, std::string third) {
    shareTexts = {std::move(first), std::move(second), std::move(third)};
}

void FacebookService::LogAppEvent(const std::string& name, const SocialParameters& parameters, float value) {
    try {
        Social().LogAppEvent(name, value, parameters);
    } catch (const std::exception& error) {
        Debug::LogWarning(Join(kAppEventError, error.what()));
    }
}

void FacebookService::LogSpendEvent(const std::string& currencyName, const SocialParameters& parameters, float value) {
    // The currency becomes part of the event's name, so each currency is an event of its own; the
    // item travels in the parameters.
    LogAppEvent(Join(kSpendEventPrefix, currencyName), parameters, value);
}

void FacebookService::LogAppEventName(const std::string& name) {
    try {
        // An absent value differs from zero: this event carries no value at all, whereas
        // LogAppEvent passes one each time.
        Social().LogAppEvent(name, std::nullopt, {});
    } catch (const std::exception& error) {
        Debug::LogWarning(Join(kAppEventError, error.what()));
    }
}

void FacebookService::LogInWithReadPermissions() {
    try {
        Social().LogInWithReadPermissions(std::vector<std::string>(kReadPermissions.begin(), kReadPermissions.end()),
                                          Bind(&FacebookService::OnLoginResult));
    } catch (const std::exception& error) {
        // A login that cannot start ends like a refused one, so waiting screens move on.
        Debug::LogWarning(Join(kCallError, error.what()));
        OnLoginFinished.Raise(false);
    }
}

// Returns true when the caller may go on now, and false when a login has been started instead.
// There is a single slot, so a second action asked for during a login replaces the first.
bool FacebookService::BeginPendingAction(std::string_view action) {
    // Stored before the login starts, so that OnLoginResult finds it even if the backend answers
    // within the call.
    pendingAction = std::string(action);
    if (!IsLoggedIn()) {
        LogInWithReadPermissions();
        return false;
    }
    // Running it now settles it: a later login must not repeat it.
    pendingAction.clear();
    return true;
}

void FacebookService::InviteFriend(Ref<GameObject> asking) {
    // Kept before the login check, because the repeat after the login and both failure paths read
    // the requester from this field.
    requester = std::move(asking);
    if (!BeginPendingAction(kInviteAction)) return;
    try {
        AppRequestOptions options;
        options.message = std::string(kInviteMessage);
        // OnInviteResult accepts an answer with exactly one recipient, so this limit and that
        // check belong together.
        options.maxRecipients = 1;
        options.data = std::string(kInviteData);
        options.title = std::string(kInviteTitle);
        Social().AppRequest(options, Bind(&FacebookService::OnInviteResult));
    } catch (const std::exception& error) {
        Debug::LogWarning(Join(kInviteError, error.what()));
        SendInviteFailed();
    }
}

void FacebookService::ShareLink(std::string url) {
    // Saved first for the same reason as in the other actions: after a login, RunPendingAction has
    // only the field to work from.
    shareLinkUrl = std::move(url);
    if (!BeginPendingAction(kShareLinkAction)) return;
    try {
        Social().ShareLink(shareLinkUrl, "", "", "", nullptr);
    } catch (const std::exception& error) {
        Debug::LogWarning(Join(kCallError, error.what()));
    }
}

void FacebookService::ShareWithContent(std::string content) {
    shareContent = std::move(content);
    if (!BeginPendingAction(kShareWithTextAction)) return;
    try {
        Social().ShareLink(kShareLinkAddress, kShareTitle,
                           Join(kShareDescriptionPrefix, shareContent) + std::string(kShareDescriptionSuffix), "",
                           nullptr);
    } catch (const std::exception& error) {
        Debug::LogWarning(Join(kCallError, error.what()));
    }
}

void FacebookService::CheckPermissions() {
    if (!BeginPendingAction(kCheckPermissionsAction)) return;
    try {
        Social().GraphQuery(kPermissionsPath, SocialHttpMethod::Get, Bind(&FacebookService::OnPermissionsResult));
    } catch (const std::exception& error) {
        Debug::LogWarning(Join(kCallError, error.what()));
    }
}

void FacebookService::QueryGraph(SocialCallback callback) {
    // Unlike the actions above, this query neither starts a login nor waits for one; without a
    // user the callback is simply not called.
    if (!IsLoggedIn()) return;
    try {
        Social().GraphQuery(kProfilePath, SocialHttpMethod::Get, std::move(callback));
    } catch (const std::exception& error) {
        Debug::LogWarning(Join(kCallError, error.what()));
    }
}

void FacebookService::RunPendingAction() {
    if (!pendingAction.empty()) {
        // A copy is needed, since the methods called below overwrite or clear pendingAction
        // themselves.
        const std::string action = pendingAction;
        if (action == kInviteAction) {
            InviteFriend(requester);
        } else if (action == kShareWithTextAction) {
            ShareWithContent(shareContent);
        } else if (action == kShareLinkAction) {
            // The method gets its own field back as its argument. Its by-value parameter makes
            // that harmless; with a reference, the move inside would move the string onto itself.
            ShareLink(shareLinkUrl);
        } else if (action == kCheckPermissionsAction) {
            CheckPermissions();
        }
    }
    // If the repeated action still finds no user, it stores itself again and starts another login.
    // Clearing here drops that entry, so an action is not carried from login to login without end.
    pendingAction.clear();
}

void FacebookService::OnLoginResult(const SocialResult& result) {
    // The answer itself carries the access token, so only its outcome is logged.
    Debug::Log(result.HasError() ? Join("Social login failed: ", result.error) : "Social login answered");
    if (result.HasError()) {
        OnLoginFinished.Raise(false);
        return;
    }
    // Raised before the answer is parsed, so true means only that no error was reported; whether a
    // user is logged in is decided below.
    OnLoginFinished.Raise(true);
    try {
        if (ParseAnswer(result)->Get(kLoginStateField)->GetValue() != FalseText()) {
            RunPendingAction();
        } else {
            Debug::Log("Social login finished without a logged-in user");
        }
    } catch (const std::exception& error) {
        Debug::LogWarning(Join(kCallError, error.what()));
    }
}

void FacebookService::SendInviteFailed() {
    // The requester may have gone while the answer was on its way; then nobody is told.
    if (requester) requester->SendMessage(kInviteFailedMessage);
}

void FacebookService::OnInviteResult(const SocialResult& result) {
    if (result.HasError()) {
        SendInviteFailed();
        return;
    }
    try {
        JsonNodePtr root = ParseAnswer(result);
        const std::string requestId = root->Get(kRequestIdField)->GetValue();
        std::shared_ptr<JsonArray> recipients = root->Get(kRecipientsField)->AsArray();
        // Throwing sends an unusable answer down the same path as a failed call: one warning and
        // one failure message to the requester.
        if (!recipients || recipients->Count() != 1) throw std::runtime_error("the answer does not name exactly one friend");
        const std::string recipientId = recipients->GetAt(0)->GetValue();
        if (!IsPlainId(requestId) || !IsPlainId(recipientId)) throw std::runtime_error("the answer holds an unusable id");
        // Looks the request up for this one friend: request 123 and recipient 456 give the path
        // "/123_456".
        Social().GraphQuery(Join(kInviteQueryPrefix, requestId) + std::string(kInviteQuerySeparator) + recipientId,
                            SocialHttpMethod::Get, Bind(&FacebookService::OnInviteQueryResult));
    } catch (const std::exception& error) {
        Debug::LogWarning(Join(kInviteError, error.what()));
        SendInviteFailed();
    }
}

void FacebookService::OnInviteQueryResult(const SocialResult& result) {
    if (result.HasError()) {
        SendInviteFailed();
        return;
    }
    try {
        JsonNodePtr recipient = ParseAnswer(result)->Get(kRecipientField);
        if (JsonNode::IsNull(recipient)) throw std::runtime_error("the answer names no invited friend");
        // The receiver gets the friend as an InvitedFriend inside a std::any, which hands back
        // only the exact type stored; changing the type here means changing the receivers too.
        InvitedFriend invited{{std::string(kFriendNameKey), recipient->Get("name")->GetValue()},
                              {std::string(kFriendIdKey), recipient->Get("id")->GetValue()}};
        if (requester) requester->SendMessage(kInviteSentMessage, std::any(std::move(invited)));
    } catch (const std::exception& error) {
        Debug::LogWarning(Join(kInviteError, error.what()));
        SendInviteFailed();
    }
}

// Part of a loop: whatever is missing is asked for by a login, whose answer runs CheckPermissions
// again, until nothing is missing and the data query follows.
void FacebookService::OnPermissionsResult(const SocialResult& result) {
    // A failed query says nothing about the permissions; asking the user again would be wrong.
    if (result.HasError()) {
        Debug::LogWarning(Join("Social permissions check failed: ", result.error));
        return;
    }
    try {
        JsonNodePtr granted = ParseAnswer(result)->Get(kDataField)->GetAt(0);
        std::vector<std::string> missing;
        for (std::string_view permission : kCheckedPermissions) {
            // A permission counts as granted when its field is present in the first data entry;
            // the field's value is not compared.
            if (JsonNode::IsNull(granted->Get(permission))) missing.emplace_back(permission);
        }
        if (missing.empty()) {
            QueryData();
            return;
        }
        // The check waits for this login and goes on after it.
        pendingAction = std::string(kCheckPermissionsAction);
        // Goes to the backend directly, because LogInWithReadPermissions would ask for the full
        // standard list instead of just the missing ones.
        Social().LogInWithReadPermissions(missing, Bind(&FacebookService::OnLoginResult));
    } catch (const std::exception& error) {
        Debug::LogWarning(Join(kCallError, error.what()));
    }
}

void FacebookService::QueryData() {
    // A reference, so the default assigned on the next line stays stored for later queries. The
    // handler is static and needs no component when the answer arrives.
    SocialCallback& callback = DataQueryCallback();
    if (!callback) callback = &FacebookService::OnDataQueryResult;
    try {
        Social().GraphQuery(kDataPath, SocialHttpMethod::Get, callback);
    } catch (const std::exception& error) {
        Debug::LogWarning(Join(kCallError, error.what()));
    }
}

void FacebookService::OnDataQueryResult(const SocialResult& result) {
    bool found = false;
    try {
        found = !JsonNode::IsNull(ParseAnswer(result)->Get(kDataField)->GetAt(0));
    } catch (const std::exception& error) {
        Debug::LogWarning(Join(kCallError, error.what()));
    }
    // Raised on the exception path as well, with found still false, so that listeners waiting for
    // the check get an answer.
    OnDataCheckFinished.Raise(found);
}

void FacebookService::OnShareResult(const SocialResult& result) {
    // Clearing first leaves the status empty after a share without an error; any text in it
    // belongs to the latest failure.
    lastShareStatus.clear();
    if (result.HasError()) lastShareStatus = Join(kShareErrorStatus, result.error);
}

}  // namespace longhaul
