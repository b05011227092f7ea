/*
 * Puts paint on a truck model in a fixed order: find the paint record, make sure the truck holds
 * its own copies of materials A and B, give them to the renderers, then write colours and mode
 * through the shared paint operations. ApplyPaint does this for the whole model, ApplyPartPaint
 * for a single part shown later. LoadMaterials fills the two copies that the assign steps and
 * IsDefaultMaterial read, so it has to run before them. The renderer lists are gathered on the
 * first successful ApplyPaint pass, and later colour and mode changes act on what those lists
 * hold.
 */
#include "game/vehicle/PaintSwitcher.h"

#include <string>

#include "game/career/GameServices.h"
#include "game/career/PaintHelper.h"
#include "game/career/PaintMaterialOps.h"
#include "game/career/PartDefinition.h"
#include "game/career/TruckPartRecord.h"
#include "game/career/TruckRecord.h"
#include "game/vehicle/TruckPartsView.h"
#include "platform/assets/Material.h"
#include "platform/assets/Resources.h"
#include "platform/assets/Shader.h"
#include "platform/reflect/EngineObjects.h"
#include "platform/render/Renderer.h"
#include "platform/render/RenderTypes.h"

namespace longhaul {

namespace {

// Compares the shader by name, so a material without a shader simply counts as not standard.
bool HasPaintShader(const Material& material) {
    return material.shader && material.shader->name() == PaintSwitcher::kPaintShaderName;
}

// Loads the shared asset itself; it goes through TakeOwnCopy before it reaches a renderer.
Ref<Material> LoadPaintMaterial(const std::string& name) {
    return Resources::Load<Material>(std::string(PaintHelper::kPaintMaterialFolder) + "/" + name);
}

// The truck's own copy of a loaded material, made again only when another asset was loaded.
void TakeOwnCopy(const Ref<Material>& loaded, Ref<Material>& held, Ref<Material>& own) {
    // All three conditions are needed: painting again with the same asset keeps the existing copy
    // and what was set on it, while a missing copy is made anew even if the asset is unchanged.
    if (loaded && loaded == held && own) return;
    held = loaded;
    // Cleared before the null test, so a failed load leaves no material rather than the previous
    // paint's one. LoadMaterials relies on this to report the failure.
    own = nullptr;
    if (!loaded) return;
    own = Object::Create<Material>(*loaded);
    own->SetName(loaded->name());
}

}  // namespace

// The operations object belongs to GameServices; only its address is kept here.
PaintSwitcher::PaintSwitcher() : ops_(&GameServices::GetPaintMaterialOps()) {}

// Visits the fixed, body, second and copy lists in that order and skips empty references. A
// renderer that stands in two lists is visited twice.
template <class F>
void PaintSwitcher::ForEachRenderer(F f) const {
    for (const auto* list : {&fixedRenderers, &bodyRenderers, &secondRenderers, &copyRenderers}) {
        for (const Ref<Renderer>& renderer : *list) {
            if (renderer) f(*renderer);
        }
    }
}

// Passes false for the preview, so the saved colours and saved mode are used.
void PaintSwitcher::ApplyPaintToTruck(const TruckRecord& truck) {
    ApplyPaint(PaintHelper::FindPaintRecord(truck), false);
}

// The preview flag picks both the colours and the mode. Materials are assigned before the colours
// are counted, so a record without exactly three colours still changes the materials but leaves
// colours and mode as they were.
void PaintSwitcher::ApplyPaint(const std::shared_ptr<TruckPartRecord>& record, bool preview) {
    if (!record) {
        Debug::LogError("PaintSwitcher.ApplyPaint: no paint record", this);
        return;
    }
    // Gathering happens once per switcher. A model without a parts view never sets the flag, so
    // the lookup is tried again on the next call.
    if (!collected_) CollectRenderers();
    LoadMaterials(record.get());
    AssignFixedMaterial();
    AssignMaterials();
    const std::vector<Color>& colours = preview ? record->previewColours : record->savedColours;
    if (colours.size() != 3) {
        Debug::LogError(preview ? "PaintSwitcher.ApplyPaint: the preview has no three colours"
                                : "PaintSwitcher.ApplyPaint: the saved paint has no three colours",
                        this);
        return;
    }
    for (const Ref<Renderer>& renderer : fixedRenderers) {
        if (renderer) ops_->SetColours(*renderer, colours);
    }
    Debug::Log("PaintSwitcher.ApplyPaint: colouring the painted parts", this);
    for (const auto* list : {&bodyRenderers, &secondRenderers, &copyRenderers}) {
        for (const Ref<Renderer>& renderer : *list) {
            if (renderer) ops_->SetColours(*renderer, colours);
        }
    }
    // Comes last and covers the four lists in one pass, after the materials it acts on are in
    // place.
    SetMaterialMode(preview ? record->previewMode : record->savedMode);
}

// Does for one part what ApplyPaint does for the model, without touching the renderer lists. A
// missing part, a part marked as not painted or a truck without a paint record ends it early with
// nothing changed.
void PaintSwitcher::ApplyPartPaint(const Ref<GameObject>& part, const PartDefinition& definition, const TruckRecord& truck) {
    Debug::Log("PaintSwitcher.ApplyPartPaint: " + definition.name(), this);
    if (!part || definition.notPainted) return;
    Ref<Material> material = definition.usesBodyMaterial ? materialA : materialB;
    const std::shared_ptr<TruckPartRecord> paint = PaintHelper::FindPaintRecord(truck);
    if (!paint) return;
    // Parts are shown before the truck's paint is applied: a part must not lose its material
    // to one that is not loaded yet.
    if (!material && !definition.copiesMaterialShader) {
        LoadMaterials(paint.get());
        // Read again because the local reference was taken before loading and would still be
        // empty.
        material = definition.usesBodyMaterial ? materialA : materialB;
    }
    for (const Ref<Renderer>& renderer : part->GetComponentsInChildren<Renderer>()) {
        if (!renderer) continue;
        if (definition.copiesMaterialShader) {
            if (!material) {
                LoadMaterials(paint.get());
                material = materialB;
            }
            // A copying part keeps its own material and takes over only the shader and a few
            // values, so its other properties survive the repaint.
            const Ref<Material> own = renderer->material();
            if (material && own) {
                // The standard paint shader is copied along with its texture. With any other
                // shader the part gets the replacement shader and two float values instead.
                if (HasPaintShader(*material)) CopyShaderAndTexture(*material, *own);
                else SwapShaderKeepValues(*material, *own, Shader::Find(kReplacementShaderName));
            }
        } else if (material) {
            renderer->SetMaterial(material);
        }
        // A newly shown part gets the saved colours and mode, even while a preview is shown on the
        // rest of the truck.
        ops_->SetColours(*renderer, paint->savedColours);
        ops_->SetMode(*renderer, paint->savedMode);
    }
}

void PaintSwitcher::CollectRenderers() {
    const Ref<TruckPartsView> view = GetComponent<TruckPartsView>();
    if (!view) return;
    // The two flags select the group: body parts are true and false, second parts false and false,
    // copying parts false and true. The result is a fresh list that replaces the old one, so
    // gathering twice adds no duplicates. The fixed list is not touched.
    const auto gather = [&](bool body, bool copy) {
        std::vector<Ref<Renderer>> renderers;
        for (const Ref<GameObject>& part : view->GetPartObjects(body, copy)) {
            for (const Ref<Renderer>& renderer : part->GetComponentsInChildren<Renderer>(true)) renderers.push_back(renderer);
        }
        return renderers;
    };
    bodyRenderers = gather(true, false);
    secondRenderers = gather(false, false);
    copyRenderers = gather(false, true);
    collected_ = true;
}

// The index is handed on unchecked to the paint operations, for each renderer in the four lists.
void PaintSwitcher::SetColour(int index, const Color& colour) {
    ForEachRenderer([&](Renderer& r) { ops_->SetColour(r, index, colour); });
}

void PaintSwitcher::SetMaterialMode(int mode) {
    ForEachRenderer([&](Renderer& r) { ops_->SetMode(r, mode); });
}

// Judges material A alone. Before a successful load it logs an error and answers false, which is
// why AssignMaterials tests for A before asking.
bool PaintSwitcher::IsDefaultMaterial() const {
    if (!materialA) {
        Debug::LogError("PaintSwitcher.IsDefaultMaterial: no material A", this);
        return false;
    }
    return HasPaintShader(*materialA);
}

// A and B are handled independently, so one can load while the other fails. An empty name leaves
// the material from an earlier paint in place, whereas a name that cannot be loaded clears it.
void PaintSwitcher::LoadMaterials(const TruckPartRecord* record) {
    if (!record || !record->definition) {
        Debug::LogError("PaintSwitcher.LoadMaterials: no paint definition", this);
        return;
    }
    const PartDefinition& paint = *record->definition;
    if (paint.materialAName.empty()) Debug::LogError("PaintSwitcher.LoadMaterials: " + paint.name() + " names no material A", this);
    if (paint.materialBName.empty()) Debug::LogError("PaintSwitcher.LoadMaterials: " + paint.name() + " names no material B", this);
    if (!paint.materialAName.empty()) {
        TakeOwnCopy(LoadPaintMaterial(paint.materialAName), loadedA_, materialA);
        if (!materialA) Debug::LogError("PaintSwitcher.LoadMaterials: no paint material " + paint.materialAName, this);
    }
    if (!paint.materialBName.empty()) {
        TakeOwnCopy(LoadPaintMaterial(paint.materialBName), loadedB_, materialB);
        if (!materialB) Debug::LogError("PaintSwitcher.LoadMaterials: no paint material " + paint.materialBName, this);
    }
}

void PaintSwitcher::AssignFixedMaterial() {
    for (const Ref<Renderer>& renderer : fixedRenderers) {
        if (renderer) renderer->SetMaterial(materialA);
    }
}

void PaintSwitcher::AssignMaterials() {
    Debug::Log("PaintSwitcher.AssignMaterials: assigning the paint materials", this);
    for (const Ref<Renderer>& renderer : bodyRenderers) {
        if (renderer) renderer->SetMaterial(materialA);
    }
    for (const Ref<Renderer>& renderer : secondRenderers) {
        if (renderer) renderer->SetMaterial(materialB);
    }
    // Copying parts take their shader from A, so without it they keep what they have.
    if (copyRenderers.empty() || !materialA) return;
    // Decided once before the loop, since the answer is the same for the whole list; the
    // replacement shader is looked up only when it will be used.
    const bool standard = IsDefaultMaterial();
    const Ref<Shader> replacement = standard ? Ref<Shader>() : Shader::Find(kReplacementShaderName);
    for (const Ref<Renderer>& renderer : copyRenderers) {
        const Ref<Material> own = renderer ? renderer->material() : Ref<Material>();
        if (!own) continue;
        if (standard) CopyShaderAndTexture(*materialA, *own);
        else SwapShaderKeepValues(*materialA, *own, replacement);
    }
}

// The texture is shared with the source by reference, and the target's remaining properties stay
// as they were.
void PaintSwitcher::CopyShaderAndTexture(const Material& source, Material& target) {
    target.shader = source.shader;
    target.SetTexture(kTextureProperty, source.GetTexture(kTextureProperty));
}

// The two values kept are those of the source, written over the target's own after the new shader
// is in place.
void PaintSwitcher::SwapShaderKeepValues(const Material& source, Material& target, const Ref<Shader>& shader) {
    target.shader = shader;
    target.SetFloat(kFloatProperty1, source.GetFloat(kFloatProperty1));
    target.SetFloat(kFloatProperty2, source.GetFloat(kFloatProperty2));
}

// Only the four renderer lists are reflected. The material copies, the loaded assets and the
// collected flag are built up at run time.
ENGINE_REFLECT_DEFINE(PaintSwitcher, "PaintSwitcher", Base<MonoBehaviour>(),
                      Field("fixedRenderers", &PaintSwitcher::fixedRenderers),
                      Field("bodyRenderers", &PaintSwitcher::bodyRenderers),
                      Field("secondRenderers", &PaintSwitcher::secondRenderers),
                      Field("copyRenderers", &PaintSwitcher::copyRenderers));

}  // namespace longhaul
