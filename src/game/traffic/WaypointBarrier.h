#pragma once
// A barrier on a lane waypoint: agents that reach it stop there and are let through one at a
// time. An agent waits waitTime, the barrier opens, and once the agent is far enough past it the
// barrier closes and serves the next in its queue. Releasing the player's truck first moves the
// floating origin to the truck. A barrier whose lane holds the player's truck at start clears the
// lane of traffic. An agent that leaves the road (despawned) leaves the queue, and a barrier open
// for it closes and serves the next.
#include <deque>
#include <string_view>

#include "game/Platform.h"
#include "game/traffic/LaneNetwork.h"
#include "platform/reflect/Reflect.h"
#include "platform/render/Animator.h"

namespace longhaul {

class WaypointBarrier : public MonoBehaviour {
public:
    static constexpr std::string_view kOpenState = "Open";
    static constexpr std::string_view kCloseState = "Close";
    static constexpr std::string_view kInitRoutine = "InitRoutine";

    float waitTime = 5.0f;
    Ref<TrafficWaypoint> waypoint;
    std::deque<Ref<PathFollowerAgent>> waitingAgents;
    Ref<PathFollowerAgent> currentAgent;
    bool busy = false;
    bool ready = true;
    Ref<Animator> animator;
    bool armed = false;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void RequestPass(const Ref<PathFollowerAgent>& agent);
    void RestartInit();
    void FindWaypoint();
    void FindAnimator();
    Ref<PathFollowerAgent> FindNearestWaitingAgent() const;
    void PlayOpen();
    void OnAgentPassed();
    IEnumerator PassRoutine(Ref<PathFollowerAgent> agent);
    IEnumerator InitRoutine();

    // The agent left the road: every enabled barrier forgets it.
    static void ForgetAgent(const PathFollowerAgent& agent);
};

ENGINE_REFLECT_DECLARE(WaypointBarrier);

}  // namespace longhaul
