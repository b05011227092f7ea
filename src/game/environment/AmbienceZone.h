#pragma once
// Soft regions of the world: each zone is an ellipse on the ground with a Gaussian falloff and an
// index; the registry keeps the weather zones and the audio zones apart and answers, for a
// horizontal point, how much of each index is there (weights summing to 1 where any zone
// reaches).
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/Platform.h"
#include "platform/math/Vector2.h"
#include "platform/reflect/Reflect.h"

namespace longhaul {

// A zone as the shader reads it: nine 4-byte values.
struct ZoneRecord {
    float forwardX, forwardZ;
    float rightX, rightZ;
    float centreX, centreZ;
    float extentX, extentZ;
    std::int32_t index;
};
static_assert(sizeof(ZoneRecord) == 36);

class AmbienceZone : public MonoBehaviour {
public:
    static constexpr std::string_view kNoRegistryError =
        "AmbienceZone: no AmbienceZoneRegistry is loaded; the zone is not registered";
    // Weights at or below this count as 0.
    static constexpr float kWeightFloor = 0.001f;

    bool isAudioZone = false;
    int index = 0;
    // Gaussian radii before scaling: x along the zone's right, y along its forward (m).
    Vector2 size{500.0f, 500.0f};

    // Registers in the registry's audio or weather list; without a registry an error line.
    void OnEnable() override;
    // Leaves the registry again, so a disabled or destroyed zone is never read.
    void OnDisable() override;
    void OnDestroy() override;

    // exp(-0.5 (u^2 / ex^2 + v^2 / ez^2)) above the floor, else 0.
    float GetWeight(float x, float z) const;
    float GetWeight(const Vector3& position) const { return GetWeight(position.x, position.z); }
    ZoneRecord GetRecord() const;

    // Per-index weights of the list at (x, z), in `weights` (grown to the largest index + 1 and
    // reused); normalised when their sum exceeds 1e-4. Null without a registry. Destroyed zones
    // and negative indices are skipped.
    static const std::vector<float>* ComputeWeights(const std::vector<Ref<AmbienceZone>>& zones,
                                                    std::vector<float>& weights, float x, float z);
    static const std::vector<float>* GetWeatherWeights(const Vector3& point);
    static const std::vector<float>* GetAudioWeights(const Vector3& point);
    static bool HasRegistry();

private:
    bool registered_ = false;
};

// The scene's zone registry: the first one wins, a later copy destroys its own object.
class AmbienceZoneRegistry : public MonoBehaviour {
public:
    std::vector<Ref<AmbienceZone>> weatherZones;
    std::vector<Ref<AmbienceZone>> audioZones;
    std::vector<float> weatherWeights;
    std::vector<float> audioWeights;

    static Ref<AmbienceZoneRegistry> GetInstance();

    void Awake() override;
    void OnDestroy() override;

    void Register(const Ref<AmbienceZone>& zone);
    void Unregister(const AmbienceZone* zone);
};

ENGINE_REFLECT_DECLARE(AmbienceZone);
ENGINE_REFLECT_DECLARE(AmbienceZoneRegistry);

}  // namespace longhaul
