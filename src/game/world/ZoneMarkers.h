#pragma once
// The four marker singletons of the delivery places: the zone marker over the active pickup or
// destination, the drop-point marker on the chosen drop point, the trailer marker over the job's
// trailer and the service-zone marker copied over each service zone. Each is found or made on
// first use and kept in a static slot of its class. Made markers come from their prefab (the
// kPrefab resource name) and are moved into the active scene (the game scene while driving).
#include <string_view>

#include "game/Platform.h"
#include "game/events/GameEvents.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

class ZoneMarker : public MonoBehaviour {
public:
    static constexpr std::string_view kPrefab = "Markers/ZoneMarker";

    // The cached marker, else the prefab made, moved into the active scene and hidden; none when
    // the prefab is missing.
    static Ref<ZoneMarker> GetInstance();

    void PlaceAt(float x, float y, float z);
    void PlaceAt(const Vector3& p) { PlaceAt(p.x, p.y, p.z); }
    void Show();
    void Hide();

    // Hides on pause, resume and the end-job request.
    void OnEnable() override;
    void OnDisable() override;

private:
    void HideOnEvent() { Hide(); }
    void HideOnEnd(bool) { Hide(); }
};

class DropPointMarker : public MonoBehaviour {
public:
    static constexpr std::string_view kPrefab = "Markers/DropPointMarker";

    // The cached marker, else the first loaded one, else the prefab made and moved into the
    // active scene (left shown).
    static Ref<DropPointMarker> GetInstance();

    // Position and rotation of the target's transform, then shown.
    void PlaceAtTarget(const Ref<Transform>& target);
    // First child on and second off, or the other way round.
    void ShowPointVariant() { SetVariant(true); }
    void ShowOtherVariant() { SetVariant(false); }
    void Hide();

    // Hides on the summary request and on the end-job request.
    void OnEnable() override;
    void OnDisable() override;

private:
    void SetVariant(bool point);
    void HideOnRelocate(ParkingKind) { Hide(); }
    void HideOnEnd(bool) { Hide(); }
};

class TrailerMarker : public MonoBehaviour {
public:
    static constexpr std::string_view kPrefab = "Markers/TrailerMarker";
    static constexpr float kHeight = 5.12f;

    // As DropPointMarker::GetInstance.
    static Ref<TrailerMarker> GetInstance();

    // Position = (x, y, z) + world up x kHeight, then shown.
    void PlaceAbove(float x, float y, float z);
    void PlaceAbove(const Vector3& p) { PlaceAbove(p.x, p.y, p.z); }
    void Hide();

    // Hides once the trailer is coupled and on the end-job request.
    void OnEnable() override;
    void OnDisable() override;

private:
    void HideOnAttached() { Hide(); }
    void HideOnEnd(bool) { Hide(); }
};

class ServiceZoneMarker : public MonoBehaviour {
public:
    static constexpr std::string_view kPrefab = "Markers/ServiceZoneMarker";

    // As ZoneMarker::GetInstance (hidden after creation).
    static Ref<ServiceZoneMarker> GetInstance();

    // A new copy of this marker, parented to the transform at that local position.
    Ref<ServiceZoneMarker> Spawn(const Ref<Transform>& parent, float x, float y, float z) const;
    void PlaceAt(float x, float y, float z);
    void Show();
    void Hide();
};

// Raises GameEvents::OnGameResumed (wired to a resume button).
class ResumeEventRaiser : public MonoBehaviour {
public:
    void RaiseResumed();
};

// Authoring helper: copies of the drop-point marker under every job point marker, and their
// removal.
class ZoneObjectTools : public MonoBehaviour {
public:
    void AttachMarkerCopies();
    void DestroyMarkerCopies();
};

ENGINE_REFLECT_DECLARE(ZoneMarker);
ENGINE_REFLECT_DECLARE(DropPointMarker);
ENGINE_REFLECT_DECLARE(TrailerMarker);
ENGINE_REFLECT_DECLARE(ServiceZoneMarker);
ENGINE_REFLECT_DECLARE(ResumeEventRaiser);
ENGINE_REFLECT_DECLARE(ZoneObjectTools);

}  // namespace longhaul
