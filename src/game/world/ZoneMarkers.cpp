/*
 * Creates, places, shows and hides the in-world markers, and makes copies of them for service
 * zones and job points. GetInstance on a marker class goes through one static slot per class,
 * filled when it is empty, and placing the marker then also shows it. The zone, drop-point and
 * trailer markers subscribe to game or truck events in OnEnable and hide when one fires; the
 * service-zone marker has no such subscription. ZoneObjectTools uses the same drop-point slot to
 * tell the shared marker from its copies.
 */
#include "game/world/ZoneMarkers.h"

#include <string>

#include "game/core/SceneSingleton.h"
#include "game/events/GameEvents.h"
#include "game/events/TruckEvents.h"
#include "game/world/JobPointMarker.h"
#include "platform/assets/Resources.h"
#include "platform/scene/SceneManager.h"

namespace longhaul {
namespace {

// The prefab made and moved into the active scene; none without a prefab (a world without
// markers), and none with an error line when the prefab has no T.
template <class T>
Ref<T> MakeFromPrefab(std::string_view prefabName) {
    Ref<GameObject> prefab = Resources::Load<GameObject>(prefabName);
    if (!prefab) return {};
    Ref<GameObject> made = Object::Instantiate(prefab);
    Ref<T> marker = made->GetComponent<T>();
    if (!marker) {
        Debug::LogError("Marker prefab has no marker component: " + std::string(prefabName));
        // The object already exists at this point, so it is removed again; otherwise each failed
        // attempt would leave a stray object behind.
        Object::DestroyImmediate(made);
        return {};
    }
    SceneManager::MoveGameObjectToScene(made, SceneManager::GetActiveScene());
    return marker;
}

// The cached marker, else the prefab made (and hidden when asked).
template <class T>
Ref<T> CachedOrMade(bool hide) {
    Ref<T>& slot = StaticInstanceSlot<T>();
    if (slot) return slot;
    // A failed load stores an empty reference, so the next call tries again. Hiding applies only
    // to a marker made here: one already in the slot keeps its state.
    slot = MakeFromPrefab<T>(T::kPrefab);
    if (slot && hide) slot->gameObject()->SetActive(false);
    return slot;
}

// The cached marker, else the first loaded one, else the prefab made.
template <class T>
Ref<T> CachedFoundOrMade() {
    Ref<T>& slot = StaticInstanceSlot<T>();
    // The search comes before the prefab so that a marker already present in a loaded scene is
    // adopted and not doubled.
    if (!slot) slot = Object::FindObjectOfType<T>(true);
    if (!slot) slot = MakeFromPrefab<T>(T::kPrefab);
    return slot;
}

void SetObjectActive(MonoBehaviour& marker, bool active) {
    if (Ref<GameObject> object = marker.gameObject()) object->SetActive(active);
}

}  // namespace

Ref<ZoneMarker> ZoneMarker::GetInstance() { return CachedOrMade<ZoneMarker>(true); }

void ZoneMarker::PlaceAt(float x, float y, float z) {
    transform()->SetPosition(Vector3(x, y, z));
    Show();
}

void ZoneMarker::Show() { SetObjectActive(*this, true); }
void ZoneMarker::Hide() { SetObjectActive(*this, false); }

// Each pair added here must be removed in OnDisable with the same handler. The active-truck event
// goes to HideOnEnd because it carries a bool, which is ignored: either value hides the marker.
void ZoneMarker::OnEnable() {
    GameEvents::AddOnGamePaused(this, &ZoneMarker::HideOnEvent);
    GameEvents::AddOnGameResumed(this, &ZoneMarker::HideOnEvent);
    GameEvents::AddOnActiveTruckChanged(this, &ZoneMarker::HideOnEnd);
}

void ZoneMarker::OnDisable() {
    GameEvents::RemoveOnGamePaused(this, &ZoneMarker::HideOnEvent);
    GameEvents::RemoveOnGameResumed(this, &ZoneMarker::HideOnEvent);
    GameEvents::RemoveOnActiveTruckChanged(this, &ZoneMarker::HideOnEnd);
}

Ref<DropPointMarker> DropPointMarker::GetInstance() { return CachedFoundOrMade<DropPointMarker>(); }

void DropPointMarker::PlaceAtTarget(const Ref<Transform>& target) {
    // Without a target the marker keeps its place and its shown or hidden state.
    if (!target) return;
    transform()->SetPositionAndRotation(target->position(), target->rotation());
    SetObjectActive(*this, true);
}

void DropPointMarker::Hide() { SetObjectActive(*this, false); }

void DropPointMarker::SetVariant(bool point) {
    Ref<Transform> t = transform();
    // The variants are told apart by child order alone. A marker with one child just switches that
    // child, and one with none is left as it is.
    if (t->childCount() > 0) t->GetChild(0)->gameObject()->SetActive(point);
    if (t->childCount() > 1) t->GetChild(1)->gameObject()->SetActive(!point);
}

void DropPointMarker::OnEnable() {
    GameEvents::AddOnRelocateRequested(this, &DropPointMarker::HideOnRelocate);
    GameEvents::AddOnActiveTruckChanged(this, &DropPointMarker::HideOnEnd);
}

void DropPointMarker::OnDisable() {
    GameEvents::RemoveOnRelocateRequested(this, &DropPointMarker::HideOnRelocate);
    GameEvents::RemoveOnActiveTruckChanged(this, &DropPointMarker::HideOnEnd);
}

Ref<TrailerMarker> TrailerMarker::GetInstance() { return CachedFoundOrMade<TrailerMarker>(); }

void TrailerMarker::PlaceAbove(float x, float y, float z) {
    // A trailer at (10, 2, 30) gets its marker at (10, 7.12, 30).
    transform()->SetPosition(Vector3(x, y, z) + Vector3::up * kHeight);
    SetObjectActive(*this, true);
}

void TrailerMarker::Hide() { SetObjectActive(*this, false); }

void TrailerMarker::OnEnable() {
    TruckEvents::AddOnTrailerAttached(this, &TrailerMarker::HideOnAttached);
    GameEvents::AddOnActiveTruckChanged(this, &TrailerMarker::HideOnEnd);
}

void TrailerMarker::OnDisable() {
    TruckEvents::RemoveOnTrailerAttached(this, &TrailerMarker::HideOnAttached);
    GameEvents::RemoveOnActiveTruckChanged(this, &TrailerMarker::HideOnEnd);
}

Ref<ServiceZoneMarker> ServiceZoneMarker::GetInstance() { return CachedOrMade<ServiceZoneMarker>(true); }

Ref<ServiceZoneMarker> ServiceZoneMarker::Spawn(const Ref<Transform>& parent, float x, float y, float z) const {
    // Copies this marker's own object and leaves the static slot alone, so GetInstance still gives
    // the original. The position is relative to the parent, unlike the one PlaceAt takes.
    Ref<GameObject> copy = Object::Instantiate(gameObject(), parent);
    copy->transform()->SetLocalPosition(Vector3(x, y, z));
    return copy->GetComponent<ServiceZoneMarker>();
}

void ServiceZoneMarker::PlaceAt(float x, float y, float z) {
    transform()->SetPosition(Vector3(x, y, z));
    Show();
}

void ServiceZoneMarker::Show() { SetObjectActive(*this, true); }
void ServiceZoneMarker::Hide() { SetObjectActive(*this, false); }

void ResumeEventRaiser::RaiseResumed() {
    if (Ref<GameEvents> events = GameEvents::GetInstance()) events->RaiseOnGameResumed();
}

void ZoneObjectTools::AttachMarkerCopies() {
    Ref<DropPointMarker> marker = DropPointMarker::GetInstance();
    if (!marker) return;
    marker->transform()->SetParent(transform());
    for (const Ref<JobPointMarker>& point : Object::FindObjectsOfType<JobPointMarker>(true)) {
        // Each copy starts under this object, takes the job point's position and rotation, and
        // only then moves under the point. Earlier copies are not looked for, so run
        // DestroyMarkerCopies before repeating this.
        Ref<GameObject> copy = Object::Instantiate(marker->gameObject(), transform());
        Ref<DropPointMarker> placed = copy->GetComponent<DropPointMarker>();
        if (placed) placed->PlaceAtTarget(point->transform());
        copy->transform()->SetParent(point->transform());
    }
}

void ZoneObjectTools::DestroyMarkerCopies() {
    for (const Ref<DropPointMarker>& copy : Object::FindObjectsOfType<DropPointMarker>(true)) {
        // The marker in the slot is the shared one and survives; the other drop-point markers
        // found go, whether or not AttachMarkerCopies made them.
        if (copy == StaticInstanceSlot<DropPointMarker>()) continue;
        Object::DestroyImmediate(copy->gameObject());
    }
}

ENGINE_REFLECT_DEFINE(ZoneMarker, "ZoneMarker", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(DropPointMarker, "DropPointMarker", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(TrailerMarker, "TrailerMarker", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(ServiceZoneMarker, "ServiceZoneMarker", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(ResumeEventRaiser, "ResumeEventRaiser", Base<MonoBehaviour>());
ENGINE_REFLECT_DEFINE(ZoneObjectTools, "ZoneObjectTools", Base<MonoBehaviour>());

}  // namespace longhaul
