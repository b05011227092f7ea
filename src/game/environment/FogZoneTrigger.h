#pragma once
// A trigger volume (a valley, a hollow) whose fog colour the scene takes while the player truck
// is inside. Each zone keeps a progress 0..1 that rises over kBlendSeconds while the truck is
// inside and falls over the same time after it left; a crossing reverses the blend from where it
// stands.
//
// One writer owns the scene's fog colour. When a fog owner is registered (the weather manager,
// which writes the fog every frame), the zones write nothing: the owner ends its fog step with
// ApplyToFog. Without an owner each zone writes Lerp(colour saved at entry, zone colour, p)
// itself every frame its blend runs.
//
// Only the colour is blended; zoneFogDensity is kept with the zone and savedFogDensity recorded
// at entry, but the density stays the scene's.
#include <string_view>

#include "game/Platform.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Collider;
}  // namespace engine

namespace longhaul {

class FogZoneTrigger : public MonoBehaviour {
public:
    // The named physics layer of the objects that move zones: the player truck's colliders.
    static constexpr std::string_view kTriggerLayer = "Vehicle";
    static constexpr float kBlendSeconds = 10.0f;

    Color zoneFogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float zoneFogDensity = 0.01f;
    // Which way the blend runs: entering while it rises, leaving while it falls.
    bool entering = false;
    bool leaving = false;
    float blend = 0.0f;
    Color savedFogColor;
    float savedFogDensity = 0.0f;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnTriggerEnter(const Ref<Collider>& other) override;
    void OnTriggerExit(const Ref<Collider>& other) override;

    // The given fog colour blended towards the colour of the zone with the largest progress (the
    // first of equals), by that progress; unchanged when no enabled zone has a progress above 0.
    static Color ApplyToFog(Color weatherFog);
    // Registers the object that writes the scene's fog colour each frame (none clears it).
    static void SetFogOwner(const void* owner);
    static const void* FogOwner();

private:
    static bool Accepts(const Ref<Collider>& other);
    // Colliders on the trigger layer inside the volume; the blend turns when it passes 0.
    int inside_ = 0;
};

ENGINE_REFLECT_DECLARE(FogZoneTrigger);

}  // namespace longhaul
