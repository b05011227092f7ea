#pragma once
// Puts a truck's paint on the renderers of its model: material A on the fixed and body renderers,
// material B on the other painted parts, A's shader (and texture) on the parts that copy it, then
// the record's three colours and its material mode on all of them.
#include <memory>
#include <vector>

#include "game/Platform.h"
#include "platform/math/Color.h"
#include "platform/reflect/Reflect.h"

namespace engine {
class Material;
class Renderer;
}  // namespace engine

namespace longhaul {

class PaintMaterialOps;
class PartDefinition;
class TruckPartRecord;
class TruckRecord;

class PaintSwitcher : public MonoBehaviour {
public:
    // The standard paint shader, and the shader that copying parts take instead of another one.
    static constexpr std::string_view kPaintShaderName = "Longhaul/Paint";
    static constexpr std::string_view kReplacementShaderName = "Longhaul/PaintCopy";
    static constexpr std::string_view kTextureProperty = "_MainTex";
    static constexpr std::string_view kFloatProperty1 = "_Glossiness";
    static constexpr std::string_view kFloatProperty2 = "_Metallic";

    std::vector<Ref<Renderer>> fixedRenderers;  // always material A
    std::vector<Ref<Renderer>> bodyRenderers;
    std::vector<Ref<Renderer>> secondRenderers;
    std::vector<Ref<Renderer>> copyRenderers;
    // Loaded materials are held as this truck's own copies (named as the assets), so that its
    // colours and mode never reach the shared assets or another truck.
    Ref<Material> materialA;
    Ref<Material> materialB;

    PaintSwitcher();

    void ApplyPaintToTruck(const TruckRecord& truck);
    void ApplyPaint(const std::shared_ptr<TruckPartRecord>& record, bool preview);
    // Paints one newly shown part object with the truck's saved paint.
    void ApplyPartPaint(const Ref<GameObject>& part, const PartDefinition& definition, const TruckRecord& truck);
    // Rebuilds the body, second and copy lists from the part objects the model's parts view shows
    // (inactive renderers included). A model without a parts view keeps the lists it was given.
    void CollectRenderers();
    void SetColour(int index, const Color& colour);
    void SetMaterialMode(int mode);
    bool IsDefaultMaterial() const;
    void LoadMaterials(const TruckPartRecord* record);
    void AssignFixedMaterial();
    void AssignMaterials();
    static void CopyShaderAndTexture(const Material& source, Material& target);
    static void SwapShaderKeepValues(const Material& source, Material& target, const Ref<Shader>& shader);

private:
    template <class F>
    void ForEachRenderer(F f) const;
    PaintMaterialOps* ops_;
    bool collected_ = false;
    Ref<Material> loadedA_;  // the assets the own copies were made from
    Ref<Material> loadedB_;
};

ENGINE_REFLECT_DECLARE(PaintSwitcher);

}  // namespace longhaul
