/*
 * Places the start and end markers of the current job on the map and shows or hides them. Each
 * marker stores itself in its type's instance slot and hides its icon when it wakes, then listens
 * for job events while enabled. A job change shows the marker and moves it to the pickup or the
 * destination. A cleared job hides just the icon, so the object stays active and keeps listening
 * for the next job.
 */
#include "game/world/RouteMarker.h"

#include "game/career/DeliveryJob.h"
#include "game/core/SceneSingleton.h"
#include "game/events/GameEvents.h"
#include "game/world/WorldManager.h"

namespace longhaul {

void RouteMarker::Show() {
    gameObject()->SetActive(true);
    // The icon comes second because Awake hides it: if activating the object is what first runs
    // Awake, the icon still ends up shown.
    SetIconActive(true);
}

void RouteMarker::SetPosition(const Vector3& scenePosition) {
    // The argument's y is dropped: (5, 2, 7) with the default height gives (5, 310, 7).
    transform()->SetPosition(Vector3(scenePosition.x, height, scenePosition.z));
}

void RouteMarker::SetScale(const Vector3& scale) {
    if (icon) icon->transform()->SetLocalScale(scale);
}

void RouteMarker::SetHeading(float angle) {
    if (icon) icon->transform()->SetLocalEulerAngles(Vector3(0.0f, 0.0f, angle));
}

void RouteMarker::Wake() { SetIconActive(false); }

void RouteMarker::SetIconActive(bool active) {
    if (icon) icon->SetActive(active);
}

// Searches through the same slot that Awake fills; each type has its own, so the two markers
// cannot be mixed up.
Ref<RouteStartMarker> RouteStartMarker::GetInstance() { return FindCachedByType(StaticInstanceSlot<RouteStartMarker>()); }

Ref<RouteEndMarker> RouteEndMarker::GetInstance() { return FindCachedByType(StaticInstanceSlot<RouteEndMarker>()); }

void RouteStartMarker::Awake() {
    // The slot is overwritten unconditionally, so the last start marker to wake is the one stored.
    StaticInstanceSlot<RouteStartMarker>() = MakeRef(this);
    Wake();
}

void RouteStartMarker::OnEnable() {
    GameEvents::AddOnCurrentJobChanged(this, &RouteStartMarker::OnCurrentJobChanged);
    GameEvents::AddOnJobCleared(this, &RouteMarker::OnJobCleared);
}

void RouteStartMarker::OnDisable() {
    // Each removal must name the same object and method pair as its addition in OnEnable.
    GameEvents::RemoveOnCurrentJobChanged(this, &RouteStartMarker::OnCurrentJobChanged);
    GameEvents::RemoveOnJobCleared(this, &RouteMarker::OnJobCleared);
}

void RouteStartMarker::OnCurrentJobChanged(std::shared_ptr<DeliveryJob> job) {
    // Showing does not depend on the job's contents: without a job or a pickup the marker appears
    // where it last stood.
    Show();
    if (job && job->pickup) SetPosition(WorldManager::ToLocal(job->pickup->markerPosition));
}

void RouteEndMarker::Awake() {
    StaticInstanceSlot<RouteEndMarker>() = MakeRef(this);
    Wake();
}

void RouteEndMarker::OnEnable() {
    GameEvents::AddOnCurrentJobChanged(this, &RouteEndMarker::OnCurrentJobChanged);
    GameEvents::AddOnJobCleared(this, &RouteMarker::OnJobCleared);
}

void RouteEndMarker::OnDisable() {
    GameEvents::RemoveOnCurrentJobChanged(this, &RouteEndMarker::OnCurrentJobChanged);
    GameEvents::RemoveOnJobCleared(this, &RouteMarker::OnJobCleared);
}

void RouteEndMarker::OnCurrentJobChanged(std::shared_ptr<DeliveryJob> job) {
    Show();
    // SetPosition takes a scene position, so the stored point is converted first; its height is
    // then replaced by the marker's own.
    if (job && job->destination) SetPosition(WorldManager::ToLocal(job->destination->markerPosition));
}

ENGINE_REFLECT_DEFINE(RouteMarker, "RouteMarker", Base<MonoBehaviour>(), Field("icon", &RouteMarker::icon),
                      Field("height", &RouteMarker::height));
ENGINE_REFLECT_DEFINE(RouteStartMarker, "RouteStartMarker", Base<RouteMarker>());
ENGINE_REFLECT_DEFINE(RouteEndMarker, "RouteEndMarker", Base<RouteMarker>());

}  // namespace longhaul
