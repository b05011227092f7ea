#pragma once
// The one component through which the game talks to the social network: start-up and the
// app-activation report, app events, login with read permissions, inviting one friend (the
// inviting object hears who was invited), sharing a link, and a permissions check followed by
// a data query. An operation that needs a logged-in user records itself as the pending action
// and, while the user is logged out, starts the login instead; a successful login runs it.
// Results arrive as JSON text and are read with JsonNode.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "game/core/HubEvent.h"
#include "platform/services/SocialService.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

using InitializedHandler = std::function<void()>;
using LoginFinishedHandler = std::function<void(bool success)>;
using DataCheckFinishedHandler = std::function<void(bool found)>;
// The argument of the invitation's success message: {kFriendNameKey: name, kFriendIdKey: id}.
using InvitedFriend = std::map<std::string, std::string>;

class FacebookService : public MonoBehaviour {
public:
    static constexpr std::string_view kObjectName = "FacebookService";
    static constexpr std::string_view kFirstLaunchKey = "social_first_launch";
    // The pending actions.
    static constexpr std::string_view kInviteAction = "invite";
    static constexpr std::string_view kShareWithTextAction = "share_with_text";
    static constexpr std::string_view kShareLinkAction = "share_link";
    static constexpr std::string_view kCheckPermissionsAction = "check_permissions";
    // Engine messages to the object that asked for an invitation.
    static constexpr std::string_view kInviteSentMessage = "OnFriendInvited";
    static constexpr std::string_view kInviteFailedMessage = "OnFriendInviteFailed";
    static constexpr std::string_view kFriendNameKey = "name";
    static constexpr std::string_view kFriendIdKey = "id";
    // The login answer's field that is "false" when the login left nobody logged in.
    static constexpr std::string_view kLoginStateField = "logged_in";
    static constexpr std::string_view kSpendEventPrefix = "spend_";
    static constexpr std::array<std::string_view, 3> kReadPermissions = {"public_profile", "email", "user_friends"};
    // The permissions the permissions check asks for.
    static constexpr std::array<std::string_view, 2> kCheckedPermissions = {"public_profile", "user_friends"};
    static constexpr std::string_view kPermissionsPath = "/me/permissions";
    static constexpr std::string_view kDataPath = "/me/friends";
    static constexpr std::string_view kProfilePath = "/me";
    static constexpr std::string_view kShareLinkAddress = "https://longhaul.example/";
    static constexpr std::string_view kShareTitle = "Longhaul";

    LONGHAUL_HUB_EVENT(OnInitialized, InitializedHandler)
    LONGHAUL_HUB_EVENT(OnLoginFinished, LoginFinishedHandler)
    LONGHAUL_HUB_EVENT(OnDataCheckFinished, DataCheckFinishedHandler)

    // The object that asked for the last invitation.
    Ref<GameObject> requester;
    std::array<std::string, 3> shareTexts;
    bool ready = false;
    std::string shareContent;

    // The action waiting for a login; empty when none.
    static inline std::string pendingAction;
    static inline std::string shareLinkUrl;
    static inline std::string lastShareStatus;

    // The cached service, else the FacebookService of the active object named kObjectName.
    static Ref<FacebookService> GetInstance();

    // Keeps the object across scene loads (every copy).
    void Awake() override;

    // Reports the activation when the social service has initialised, else starts it.
    void InitOrActivate();
    // The initialisation callback.
    void OnInitComplete();
    void OnHideGame(bool) {}

    bool IsReady() const { return ready; }
    // False before initialisation, without asking the service.
    bool IsLoggedIn() const;
    void SetShareContent(std::string first, std::string second, std::string third);

    // Failures of the social service are logged; nothing else happens.
    void LogAppEvent(const std::string& name, const SocialParameters& parameters, float value);
    void LogSpendEvent(const std::string& currencyName, const SocialParameters& parameters, float value);
    void LogAppEventName(const std::string& name);
    void LogInWithReadPermissions();

    // Pending-action operations.
    void InviteFriend(Ref<GameObject> requester);
    void ShareLink(std::string url);
    void ShareWithContent(std::string content);
    void CheckPermissions();

    // When logged in, the profile query with its answer to `callback`.
    void QueryGraph(SocialCallback callback);

    // Runs the pending action (after a successful login) and clears it.
    void RunPendingAction();

    // Answers of the social service.
    void OnLoginResult(const SocialResult& result);
    void OnInviteResult(const SocialResult& result);
    void OnInviteQueryResult(const SocialResult& result);
    void OnPermissionsResult(const SocialResult& result);
    void QueryData();
    static void OnDataQueryResult(const SocialResult& result);
    void OnShareResult(const SocialResult& result);

private:
    // Records the action; true when it may run now (the action is then no longer pending).
    bool BeginPendingAction(std::string_view action);
    SocialCallback Bind(void (FacebookService::*handler)(const SocialResult&));
    void SendInviteFailed();
};

ENGINE_REFLECT_DECLARE(FacebookService);

}  // namespace longhaul
