#include "game/career/DeliveryJob.h"
#include "game/career/DeliveryPoint.h"
#include "game/career/JobBoard.h"
#include "game/events/GameEvents.h"
#include "game/world/NavigationManager.h"
#include "game/world/RouteMarker.h"
#include "game/world/WorldManager.h"

namespace longhaul {

void JobBoard::SelectJob(const std::shared_ptr<DeliveryJob>& job) const {
    if (!job || !job->pickup || !job->destination) return;
    const Vector3 from = job->pickup->markerPosition;
    const Vector3 to = job->destination->markerPosition;
    Ref<RouteStartMarker> start = RouteStartMarker::GetInstance();
    Ref<RouteEndMarker> end = RouteEndMarker::GetInstance();
    if (start) start->SetPosition(WorldManager::ToLocal(from));
    if (end) end->SetPosition(WorldManager::ToLocal(to));
    if (start) start->Show();
    if (end) end->Show();
    NavigationManager::StartRouteSearch(1, nullptr, true, Vector3(from.x, 0.0f, from.z), Vector3(to.x, 0.0f, to.z),
                                        40.0f, 50.0f);
    if (Ref<GameEvents> hub = GameEvents::GetInstance()) hub->RaiseOnRouteComputed(job);
}

}  // namespace longhaul
