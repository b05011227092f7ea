#pragma once
// The weather: the manager owns the current weather effect, chooses the next one from the zone
// under the camera, blends fog, skybox limits, ambient light, sun colour and clouds in from a
// snapshot taken at the switch, runs the effect's material and global shader changes as
// coroutines coordinated by key sets, and places the effect's particles around the camera.
// One manager per scene: the first live one wins and a later copy destroys its own object.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game/Platform.h"
#include "game/core/HubEvent.h"
#include "game/core/SceneSingleton.h"
#include "game/environment/WeatherEffect.h"
#include "game/environment/WeatherZone.h"
#include "platform/physics/Rigidbody.h"
#include "platform/reflect/Reflect.h"
#include "platform/time/Coroutine.h"

namespace longhaul {

using WeatherEffectHandler = Action<Ref<WeatherEffect>>;
using WeatherEstablishedHandler = Action<Ref<WeatherEffect>>;

// A set of engine objects by identity; adding a present key or removing an absent one changes
// nothing. Destroyed objects are never looked up again, so their ids are never reused.
class ObjectKeySet {
public:
    void Add(const Object* key) {
        if (key) ids_.insert(key->GetInstanceID());
    }
    void Remove(const Object* key) {
        if (key) ids_.erase(key->GetInstanceID());
    }
    bool Contains(const Object* key) const { return key && ids_.count(key->GetInstanceID()) != 0; }
    size_t size() const { return ids_.size(); }
    void Clear() { ids_.clear(); }

private:
    std::unordered_set<int> ids_;
};

// Global shader property names as a set (compared by name through their ids).
class PropertyKeySet {
public:
    void Add(const std::string& property) { ids_.insert(ShaderProperty::IdOf(property)); }
    void Remove(const std::string& property) { ids_.erase(ShaderProperty::IdOf(property)); }
    bool Contains(const std::string& property) const { return ids_.count(ShaderProperty::IdOf(property)) != 0; }
    size_t size() const { return ids_.size(); }
    void Clear() { ids_.clear(); }

private:
    std::unordered_set<int> ids_;
};

class WeatherManager : public SceneSingleton<WeatherManager> {
public:
    static constexpr int kMinutesPerDay = 1440;
    // Zone fog without zone weights: the skybox limits it writes.
    static constexpr float kNoZonesSkyBlendUpper = 0.35f;
    static constexpr float kNoZonesSkyBlendLower = 0.0f;

    // Sources
    std::vector<Ref<WeatherZone>> zones;
    Ref<AudioSource> audioSource;
    // Fog and sky
    Ref<Material> skyboxMaterial;
    std::string skyBlendUpperProperty = "_FogBlendUpper";
    std::string skyBlendLowerProperty = "_FogBlendLower";
    bool calculateSunColorEveryFrame = false;
    // Data
    Ref<Transform> particlesRoot;
    // Sky
    Ref<Transform> skyPlane;
    std::string cloudDensityProperty = "_CloudDensity";
    std::string cloudContrastProperty = "_CloudContrast";
    std::string cloudCutoutProperty = "_CloudCutout";
    std::string cloudOffsetXProperty = "_CloudOffsetX";
    std::string cloudOffsetZProperty = "_CloudOffsetZ";
    std::string cloudSizeProperty = "_CloudSize";
    float sunFlareCutout = 0.38f;
    float particlePositionVelocityOffsetScale = 1.0f;

    // Run-time state.
    Ref<WeatherEffect> currentEffect;
    Ref<WeatherZone> currentZone;
    // The zone weights at the camera, computed at most once a frame (valid while hasZoneWeights).
    std::vector<float> zoneWeights;
    bool hasZoneWeights = false;
    Ref<Transform> cameraTransform;
    Gradient currentSunGradient;
    Gradient defaultSunGradient;
    Color sunColor{0.0f, 0.0f, 0.0f, 0.0f};
    // The snapshot taken at every selection.
    Color prevFogColor{0.0f, 0.0f, 0.0f, 0.0f};
    float prevFogDensity = 0.0f;
    float prevSkyBlendUpper = 0.0f;
    float prevSkyBlendLower = 0.0f;
    Color prevAmbientSky{0.0f, 0.0f, 0.0f, 0.0f};
    Color prevAmbientEquator{0.0f, 0.0f, 0.0f, 0.0f};
    Color prevAmbientGround{0.0f, 0.0f, 0.0f, 0.0f};

    // Material and global changes in progress, and the holds other parts place on them.
    ObjectKeySet materialApplySet;
    ObjectKeySet materialRevertSet;
    ObjectKeySet pausedMaterials;
    // The road subsystem's name for the same set: a covered area holds its material still.
    ObjectKeySet& shelters = pausedMaterials;
    std::vector<MaterialEffects> originalMaterials;
    PropertyKeySet globalApplySet;
    PropertyKeySet globalRevertSet;
    PropertyKeySet pausedGlobals;
    std::vector<GlobalShaderChanges> originalGlobals;

    // Clouds and particles.
    Ref<Rigidbody> followedRigidbody;
    Ref<ParticleSystem> particleSystem;
    Ref<GameObject> particlesInstance;
    std::unordered_map<const ParticleSystem*, Ref<GameObject>> particleInstances;
    std::vector<Ref<ParticleSystem>> dyingParticles;
    float particleMaxRate = 0.0f;
    float particleTimer = 0.0f;
    Ref<Material> cloudMaterial;
    Vector2 cloudOffset;
    Vector2 cloudSpeed;
    bool cloudTransitionRunning = false;

    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnWeatherStarted, WeatherEffectHandler)
    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnWeatherEstablished, WeatherEstablishedHandler)
    LONGHAUL_HUB_EVENT_WITHOUT_RAISE(OnWeatherEnded, WeatherEffectHandler)
    static void RaiseOnWeatherStarted(const Ref<WeatherEffect>& effect) { OnWeatherStarted.Raise(effect); }
    static void RaiseOnWeatherEstablished(const Ref<WeatherEffect>& effect) { OnWeatherEstablished.Raise(effect); }
    static void RaiseOnWeatherEnded(const Ref<WeatherEffect>& effect) { OnWeatherEnded.Raise(effect); }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Daylight 1 .. night 0: the day/night manager's daylight alpha, else the first directional
    // light's intensity, else 1.
    static float GetDayFactor();
    static float GetDayPhase();
    // The career clock modulo a day, without the start offset; 0 without a profile.
    static int GetCareerMinute();
    // The clock start offset plus the career clock, modulo a day.
    static int GetTimeOfDay();
    static bool CanPlayNow(const Ref<WeatherEffect>& effect);
    static bool IsEffectAllowedAt(int minute, const Ref<WeatherEffect>& effect);

    Ref<WeatherEffect> GetCurrentEffect() const { return currentEffect; }
    // The operation other parts call: with an effect it is applied blended (the flag and the
    // progress unused); without one the current effect finishes and a selection follows, instant
    // when asked, the new effect then placed `progress` of the way into its main phase.
    void SetWeather(bool instant, const Ref<WeatherEffect>& effect, float progress);
    void SelectWeather(bool instant);
    Ref<WeatherEffect> ChooseNextEffect();
    void ApplyEffect(const Ref<WeatherEffect>& effect, bool instant);
    void StartEffect(const Ref<WeatherEffect>& effect, bool instant);
    void EndCurrentEffect(bool instant);
    void RestartCurrentEffect();
    void AssignZoneIndices();

    // Frame update pieces.
    void SnapshotEnvironment();
    // The weights at the camera, zeros (one per zone) without it; null without an area registry.
    const std::vector<float>* GetZoneWeights();
    Color GetSunColor(float phase) const;
    void UpdateFog();
    void UpdateAmbient();
    void UpdateSunColor();
    void CacheDefaultSunGradient();

    // Material and global shader changes.
    void ApplyMaterialEffects(const Ref<WeatherEffect>& effect, bool instant);
    void RevertMaterialEffects(const Ref<WeatherEffect>& effect, bool instant);
    void ApplyGlobalChanges(const Ref<WeatherEffect>& effect, bool instant);
    void RevertGlobalChanges(const Ref<WeatherEffect>& effect, bool instant);
    static MaterialEffects PrepareMaterial(MaterialEffects entry);
    void RegisterOriginalMaterial(const MaterialEffects& entry);
    void RegisterOriginalGlobal(const GlobalShaderChanges& entry);

    // Clouds and particles.
    void SpawnParticles(const Ref<WeatherEffect>& effect);
    void EndParticles();
    void UpdateParticles();
    void CleanUpParticles();
    void UpdateClouds();
    void ApplyCloudSettings(const CloudSettings& settings);
    bool IsSunVisibleThroughClouds(float cutout) const;
    void FollowSkyPlane();
    void PositionParticles();
    void RetireParticles(const Ref<ParticleSystem>& particles);
    static void SetSunFlareVisible(bool visible);
    void OnPlayerTruckSpawned();
    void OnClockTick();

private:
    IEnumerator ChangeMaterialProperty(MaterialEffects c);
    IEnumerator RestoreMaterialProperty(MaterialEffects e);
    IEnumerator SetMaterialTextureDelayed(Ref<Material> material, std::string property, Ref<Texture> texture,
                                          float delay);
    IEnumerator ChangeGlobalProperty(GlobalShaderChanges g);
    IEnumerator RestoreGlobalProperty(GlobalShaderChanges g);
    IEnumerator TransitionClouds(bool instant);
    IEnumerator FadeOutParticles(Ref<ParticleSystem> particles, float duration);

    void UpdateCameraTransform();
    bool EnsureZoneWeights();
    FogSettings ComputeEffectFog() const;
    FogSettings ComputeZoneFog();
    AmbientSettings ComputeEffectAmbient() const;
    AmbientSettings ComputeZoneAmbient();
    void RestoreChangedValues();
    // The texture a change found under the property (kept until the next change of it).
    void RememberTexture(const Object* owner, const std::string& property, Ref<Texture> texture);
    Ref<Texture> RememberedTexture(const Object* owner, const std::string& property) const;

    struct RememberedTextureEntry {
        int owner = 0;  // the material's id; 0 for a global value
        int property = 0;
        Ref<Texture> texture;
    };
    std::vector<RememberedTextureEntry> rememberedTextures_;
    // The effect whose gradient is currentSunGradient; none for the default gradient.
    Ref<WeatherEffect> currentSunOwner_;
    bool currentSunIsDefault_ = true;
    bool duplicate_ = false;
};

ENGINE_REFLECT_DECLARE(WeatherManager);

}  // namespace longhaul
