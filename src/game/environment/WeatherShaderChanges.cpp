// The weather's material and global shader changes: timed coroutines on the manager that move a
// property to the effect's target after a delay and back to the authored previous value when the
// effect ends. The manager's apply and undo sets are the only coordination between them: a
// routine ends at its next step once its key has left its set.
#include "game/environment/WeatherManager.h"

#include "platform/render/RenderSettings.h"

namespace longhaul {
namespace {

// An entry that sets a texture: a texture entry, or any entry carrying a texture.
bool ChangesTexture(const MaterialEffects& e) { return e.type == kWeatherTexture || e.texture; }

}  // namespace

// Keeps at most one texture for each pair of owner and property: a later call replaces the stored
// one. Globals have no owner and use id 0.
void WeatherManager::RememberTexture(const Object* owner, const std::string& property, Ref<Texture> texture) {
    const int ownerId = owner ? owner->GetInstanceID() : 0;
    const int propertyId = ShaderProperty::IdOf(property);
    for (RememberedTextureEntry& entry : rememberedTextures_) {
        if (entry.owner == ownerId && entry.property == propertyId) {
            entry.texture = std::move(texture);
            return;
        }
    }
    rememberedTextures_.push_back({ownerId, propertyId, std::move(texture)});
}

// Returns an empty reference when nothing was recorded for the pair; the restore code passes the
// result straight on to the setter.
Ref<Texture> WeatherManager::RememberedTexture(const Object* owner, const std::string& property) const {
    const int ownerId = owner ? owner->GetInstanceID() : 0;
    const int propertyId = ShaderProperty::IdOf(property);
    for (const RememberedTextureEntry& entry : rememberedTextures_) {
        if (entry.owner == ownerId && entry.property == propertyId) return entry.texture;
    }
    return {};
}

// Works on a copy, so the effect's authored entry stays as it is, while the shader of the shared
// material really changes. The original shader is recorded only if the entry has none, so a second
// call on the result does not mistake the effect's shader for the original.
MaterialEffects WeatherManager::PrepareMaterial(MaterialEffects entry) {
    if (!entry.material) return entry;
    if (!entry.originalShader) entry.originalShader = entry.material->shader;
    if (entry.shader) entry.material->shader = entry.shader;
    return entry;
}

// The first entry registered for a material is kept and later ones are dropped, so the copy
// describes the state before the first change. RestoreChangedValues relies on this.
void WeatherManager::RegisterOriginalMaterial(const MaterialEffects& entry) {
    for (const MaterialEffects& copy : originalMaterials) {
        if (copy.material.get() == entry.material.get()) return;
    }
    originalMaterials.push_back(entry);
}

// As with materials, the first entry wins, here matched by property name.
void WeatherManager::RegisterOriginalGlobal(const GlobalShaderChanges& entry) {
    for (const GlobalShaderChanges& copy : originalGlobals) {
        if (copy.property == entry.property) return;
    }
    originalGlobals.push_back(entry);
}

// ---- Materials ----

void WeatherManager::ApplyMaterialEffects(const Ref<WeatherEffect>& effect, bool instant) {
    if (!effect) return;
    for (const MaterialEffects& entry : effect->materialEffects) {
        if (!entry.material) continue;
        MaterialEffects c = PrepareMaterial(entry);
        Material& material = *c.material;
        if (!material.HasProperty(c.property)) continue;  // the shader switch stays
        // A material still on its way back holds an in-between value that must not be recorded as
        // the original. If it was 0.2, the last effect set 1.0 and the return has reached 0.6,
        // recording now would keep 0.6. Removing the key also ends the running restore at its next
        // step.
        if (materialRevertSet.Contains(&material)) {
            materialRevertSet.Remove(&material);
        } else {
            c.previousFloat = material.GetFloat(c.property);
            if (ChangesTexture(c)) RememberTexture(&material, c.property, material.GetTexture(c.property));
        }
        // The set is keyed by material, not by property, so an entry for a material that is
        // already being changed starts no second routine.
        if (materialApplySet.Contains(&material)) continue;
        materialApplySet.Add(&material);
        c = PrepareMaterial(c);
        RegisterOriginalMaterial(c);
        if (instant) {
            if (c.type == kWeatherFloat) material.SetFloat(c.property, c.value);
            if (c.type == kWeatherVector) material.SetVector(c.property, c.vector);
        } else if (c.texture) {
            StartCoroutine(SetMaterialTextureDelayed(c.material, c.property, c.texture, c.delay));
        } else {
            StartCoroutine(ChangeMaterialProperty(c));
        }
    }
}

// The entry is taken by value because the routine outlives the loop in ApplyMaterialEffects that
// starts it; a reference could be left dangling after the first suspension.
IEnumerator WeatherManager::ChangeMaterialProperty(MaterialEffects c) {
    Ref<Material> material = c.material;
    float startFloat = 0.0f;
    Vector4 startVector;
    // The starting value is read before the delay, so the ramp begins from what the material had
    // when the effect started.
    if (c.type == kWeatherVector) startVector = material->GetVector(c.property);
    if (c.type == kWeatherFloat) startFloat = material->GetFloat(c.property);
    float elapsed = 0.0f;
    if (c.delay > 0.0f) co_yield WaitForSeconds(c.delay);
    // Removing the key is how RevertMaterialEffects stops this routine. The material is tested
    // too, as it may be gone after a wait.
    while (material && materialApplySet.Contains(material.get())) {
        // A held material keeps its elapsed time as well as its value, so the ramp resumes where
        // it stopped instead of jumping ahead.
        if (!pausedMaterials.Contains(material.get())) {
            materialRevertSet.Remove(material.get());
            elapsed += Time::deltaTime();
            // Past the duration the exact target is written, so no rounding error remains, and
            // removing the key ends the loop. Before that, going from 0 to 1 over 2 seconds gives
            // 0.25 at 0.5 seconds.
            if (elapsed > c.changeDuration) {
                if (c.type == kWeatherFloat) material->SetFloat(c.property, c.value);
                if (c.type == kWeatherVector) material->SetVector(c.property, c.vector);
                materialApplySet.Remove(material.get());
            } else {
                const float t = elapsed / c.changeDuration;
                if (c.type == kWeatherFloat) material->SetFloat(c.property, Mathf::Lerp(startFloat, c.value, t));
                if (c.type == kWeatherVector) material->SetVector(c.property, Vector4::Lerp(startVector, c.vector, t));
            }
        }
        co_yield WaitForEndOfFrame{};
    }
}

IEnumerator WeatherManager::SetMaterialTextureDelayed(Ref<Material> material, std::string property,
                                                      Ref<Texture> texture, float delay) {
    if (delay > 0.0f) co_yield WaitForSeconds(delay);
    // The material is tested after the wait because it may have been destroyed in the meantime.
    if (material) material->SetTexture(property, texture);
}

void WeatherManager::RevertMaterialEffects(const Ref<WeatherEffect>& effect, bool instant) {
    if (!effect) return;
    for (const MaterialEffects& e : effect->materialEffects) {
        if (!e.material) continue;
        Material& material = *e.material;
        // Taking the key out of the apply set first ends a ramp still in progress, which would
        // otherwise write against the restore.
        materialApplySet.Remove(&material);
        // One restore at a time for a material: a second would start from a half-restored value
        // and write over the first.
        if (materialRevertSet.Contains(&material)) continue;
        materialRevertSet.Add(&material);
        RegisterOriginalMaterial(e);
        if (instant) {
            if (material.HasProperty(e.property)) {
                if (e.type == kWeatherFloat) material.SetFloat(e.property, e.previousFloat);
                if (e.type == kWeatherVector) material.SetVector(e.property, e.previousVector);
                if (ChangesTexture(e)) material.SetTexture(e.property, RememberedTexture(&material, e.property));
            }
            if (e.originalShader) material.shader = e.originalShader;
        } else {
            StartCoroutine(RestoreMaterialProperty(e));
        }
    }
}

IEnumerator WeatherManager::RestoreMaterialProperty(MaterialEffects e) {
    Ref<Material> material = e.material;
    // With no such property there is no value to move, but the shader may still have been
    // switched. It goes back after the return time, unless another effect has claimed the material
    // during the wait.
    if (!material->HasProperty(e.property)) {
        co_yield WaitForSeconds(e.returnDuration);
        if (material && !materialApplySet.Contains(material.get()) && e.originalShader) material->shader = e.originalShader;
        co_return;
    }
    float startFloat = 0.0f;
    Vector4 startVector;
    // The return starts from the present value, not the effect's target, so an interrupted ramp
    // does not jump. Stopped at 0.6 with a previous value of 0.2, it stands at 0.4 halfway
    // through.
    if (e.type == kWeatherVector) startVector = material->GetVector(e.property);
    if (e.type == kWeatherFloat) startFloat = material->GetFloat(e.property);
    float elapsed = 0.0f;
    while (material && materialRevertSet.Contains(material.get())) {
        elapsed += Time::deltaTime();
        if (elapsed > e.returnDuration) {
            if (e.type == kWeatherFloat) material->SetFloat(e.property, e.previousFloat);
            if (e.type == kWeatherVector) material->SetVector(e.property, e.previousVector);
            // Texture and shader cannot be blended, so they switch together at the end of the
            // return. The shader goes last, after the values have been written.
            if (ChangesTexture(e)) material->SetTexture(e.property, RememberedTexture(material.get(), e.property));
            if (e.originalShader) material->shader = e.originalShader;
            materialRevertSet.Remove(material.get());
        } else {
            const float t = elapsed / e.returnDuration;
            if (e.type == kWeatherFloat) material->SetFloat(e.property, Mathf::Lerp(startFloat, e.previousFloat, t));
            if (e.type == kWeatherVector) {
                material->SetVector(e.property, Vector4::Lerp(startVector, e.previousVector, t));
            }
        }
        co_yield WaitForEndOfFrame{};
    }
}

// ---- Global values ----

void WeatherManager::ApplyGlobalChanges(const Ref<WeatherEffect>& effect, bool instant) {
    if (!effect) return;
    // Each entry is copied because previousFloat is overwritten below, and the effect's authored
    // value must stay intact for its later revert.
    for (GlobalShaderChanges g : effect->globalChanges) {
        // As with materials, a global still being restored holds an in-between value, so nothing
        // is recorded and the restore is ended by removing its key.
        if (globalRevertSet.Contains(g.property)) {
            globalRevertSet.Remove(g.property);
        } else {
            g.previousFloat = Shader::GetGlobalFloat(g.property);
            if (g.type == kWeatherTexture) RememberTexture(nullptr, g.property, Shader::GetGlobalTexture(g.property));
        }
        globalApplySet.Add(g.property);
        RegisterOriginalGlobal(g);
        if (instant) {
            if (g.type == kWeatherFloat) Shader::SetGlobalFloat(g.property, g.value);
            if (g.type == kWeatherTexture) Shader::SetGlobalTexture(g.property, g.tex);
            if (g.type == kWeatherVector) Shader::SetGlobalVector(g.property, g.vector);
        } else {
            StartCoroutine(ChangeGlobalProperty(g));
        }
    }
}

IEnumerator WeatherManager::ChangeGlobalProperty(GlobalShaderChanges g) {
    float startFloat = 0.0f;
    Vector4 startVector;
    if (g.type == kWeatherVector) startVector = Shader::GetGlobalVector(g.property);
    if (g.type == kWeatherFloat) startFloat = Shader::GetGlobalFloat(g.property);
    float elapsed = 0.0f;
    if (g.delay > 0.0f) co_yield WaitForSeconds(g.delay);
    bool textureSet = false;
    // Unlike the material ramp, this loop does not remove its key when the duration is over. It
    // goes on writing the target every frame, so the effect's value wins over other writers until
    // RevertGlobalChanges takes the key out.
    while (globalApplySet.Contains(g.property)) {
        // While the property is held, neither the value nor the elapsed time advances.
        if (!pausedGlobals.Contains(g.property)) {
            globalRevertSet.Remove(g.property);
            elapsed += Time::deltaTime();
            if (elapsed > g.changeDuration) {
                if (g.type == kWeatherFloat) Shader::SetGlobalFloat(g.property, g.value);
                if (g.type == kWeatherVector) Shader::SetGlobalVector(g.property, g.vector);
            } else {
                const float t = elapsed / g.changeDuration;
                if (g.type == kWeatherFloat) Shader::SetGlobalFloat(g.property, Mathf::Lerp(startFloat, g.value, t));
                if (g.type == kWeatherVector) {
                    Shader::SetGlobalVector(g.property, Vector4::Lerp(startVector, g.vector, t));
                }
            }
            // The texture is set once, on the first step that is not held; the flag keeps the
            // endless loop from setting it again.
            if (g.type == kWeatherTexture && !textureSet) {
                Shader::SetGlobalTexture(g.property, g.tex);
                textureSet = true;
            }
        }
        co_yield WaitForEndOfFrame{};
    }
}

void WeatherManager::RevertGlobalChanges(const Ref<WeatherEffect>& effect, bool instant) {
    if (!effect) return;
    for (const GlobalShaderChanges& g : effect->globalChanges) {
        // This ends the ramp, which would otherwise keep writing the effect's value every frame.
        globalApplySet.Remove(g.property);
        if (globalRevertSet.Contains(g.property)) continue;
        globalRevertSet.Add(g.property);
        RegisterOriginalGlobal(g);
        if (instant) {
            if (g.type == kWeatherFloat) Shader::SetGlobalFloat(g.property, g.previousFloat);
            if (g.type == kWeatherVector) Shader::SetGlobalVector(g.property, g.previousVector);
            if (g.type == kWeatherTexture) Shader::SetGlobalTexture(g.property, RememberedTexture(nullptr, g.property));
        } else {
            StartCoroutine(RestoreGlobalProperty(g));
        }
    }
}

IEnumerator WeatherManager::RestoreGlobalProperty(GlobalShaderChanges g) {
    float startFloat = 0.0f;
    Vector4 startVector;
    if (g.type == kWeatherVector) startVector = Shader::GetGlobalVector(g.property);
    if (g.type == kWeatherFloat) startFloat = Shader::GetGlobalFloat(g.property);
    float elapsed = 0.0f;
    // The loop ends by itself after the final write, or early when a new effect takes the property
    // over by removing the key.
    while (globalRevertSet.Contains(g.property)) {
        elapsed += Time::deltaTime();
        if (elapsed > g.returnDuration) {
            if (g.type == kWeatherFloat) Shader::SetGlobalFloat(g.property, g.previousFloat);
            if (g.type == kWeatherVector) Shader::SetGlobalVector(g.property, g.previousVector);
            if (g.type == kWeatherTexture) Shader::SetGlobalTexture(g.property, RememberedTexture(nullptr, g.property));
            globalRevertSet.Remove(g.property);
        } else {
            const float t = elapsed / g.returnDuration;
            if (g.type == kWeatherFloat) Shader::SetGlobalFloat(g.property, Mathf::Lerp(startFloat, g.previousFloat, t));
            if (g.type == kWeatherVector) {
                Shader::SetGlobalVector(g.property, Vector4::Lerp(startVector, g.previousVector, t));
            }
        }
        co_yield WaitForEndOfFrame{};
    }
}

// ---- Restore on disable ----

void WeatherManager::RestoreChangedValues() {
    auto restoreMaterial = [this](const MaterialEffects& e) {
        Material& material = *e.material;
        // The shader goes back before the property test, so the question is whether the original
        // shader has the property, not the effect's.
        if (e.originalShader) material.shader = e.originalShader;
        if (!material.HasProperty(e.property)) return;
        if (e.type == kWeatherFloat) material.SetFloat(e.property, e.previousFloat);
        if (e.type == kWeatherVector) material.SetVector(e.property, e.previousVector);
        if (ChangesTexture(e)) material.SetTexture(e.property, RememberedTexture(&material, e.property));
    };
    auto restoreGlobal = [this](const GlobalShaderChanges& g) {
        if (g.type == kWeatherVector) Shader::SetGlobalVector(g.property, g.previousVector);
        if (g.type == kWeatherFloat) Shader::SetGlobalFloat(g.property, g.previousFloat);
        if (g.type == kWeatherTexture) Shader::SetGlobalTexture(g.property, RememberedTexture(nullptr, g.property));
    };
    // The current effect's authored values are written first and the registered copies after them,
    // so where both cover a property, the state from before the first change is what remains.
    if (currentEffect) {
        for (const MaterialEffects& e : currentEffect->materialEffects) {
            if (e.material) restoreMaterial(e);
        }
        for (const GlobalShaderChanges& g : currentEffect->globalChanges) restoreGlobal(g);
    }
    for (const MaterialEffects& copy : originalMaterials) {
        if (copy.material) restoreMaterial(copy);
    }
    for (const GlobalShaderChanges& copy : originalGlobals) restoreGlobal(copy);
    // The blend limits are written by the fog update rather than by an effect entry, so they are
    // not among the copies and come from the last snapshot.
    if (skyboxMaterial) {
        skyboxMaterial->SetFloat(skyBlendUpperProperty, prevSkyBlendUpper);
        skyboxMaterial->SetFloat(skyBlendLowerProperty, prevSkyBlendLower);
    }
    // The running changes would write their values again on the next frame: they end here.
    StopAllCoroutines();
    // The stopped routines can no longer remove their keys. A key left in the apply set would make
    // the next ApplyMaterialEffects skip that material after the manager is enabled again.
    materialApplySet.Clear();
    materialRevertSet.Clear();
    globalApplySet.Clear();
    globalRevertSet.Clear();
    // The cloud routine was stopped with the others, so its running flag has to be reset here.
    cloudTransitionRunning = false;
}

}  // namespace longhaul
