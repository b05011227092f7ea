#pragma once
#include <vector>

#include "platform/assets/Material.h"
#include "platform/assets/MaterialPropertyBlock.h"
#include "platform/core/Component.h"
#include "platform/math/Bounds.h"
#include "platform/reflect/Reflect.h"

namespace engine {

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

// What every renderer has: its materials, shadow settings and world bounds.
// Each material slot holds a shared material until `material` or `materials` is read; that read
// replaces the slot's material with the renderer's own copy, so that changing it leaves every
// other renderer alone. A material given through SetMaterial(s) counts as the renderer's own.
// Switched on and off as a behaviour is (content sets "enabled" on the component entry).
class Renderer : public Behaviour {
public:
    // The first slot's material as it is, or null without slots.
    Ref<Material> sharedMaterial() const;
    // Sets the first slot (adding it when there are none).
    void SetSharedMaterial(const Ref<Material>& material);
    const std::vector<Ref<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<Ref<Material>> materials);

    // The first slot's own material, copied from the shared one on first read (named
    // "<name> (Instance)"); null when the slot is empty or missing.
    Ref<Material> material();
    void SetMaterial(const Ref<Material>& material);
    // Every slot's own material, each copied on first read as `material` is.
    std::vector<Ref<Material>> materials();
    void SetMaterials(std::vector<Ref<Material>> materials);

    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;

    // The world-space box around what the renderer draws: its local box carried through the
    // transform (rotation and scale included). With nothing to draw, an empty box at the
    // object's position.
    virtual Bounds bounds() const;

    // Headless visibility: the world bounds meet the view of an enabled camera on an active object.
    bool isVisible() const;

    // Per-renderer values laid over the materials; an empty block when none was set.
    void SetPropertyBlock(const MaterialPropertyBlock& block) { propertyBlock_ = block; }
    void GetPropertyBlock(MaterialPropertyBlock& block) const { block = propertyBlock_; }

protected:
    // The box around what the renderer draws, in its object's own space; false when there is
    // nothing to draw.
    virtual bool LocalBounds(Bounds& local) const;

private:
    Ref<Material> OwnMaterial(size_t slot);

    std::vector<Ref<Material>> materials_;
    std::vector<bool> own_;
    MaterialPropertyBlock propertyBlock_;
};

ENGINE_REFLECT_DECLARE(ShadowCastingMode);
ENGINE_REFLECT_DECLARE(Renderer);

// Bounds of a local box carried through a matrix: the box around its eight transformed corners.
Bounds TransformBounds(const Bounds& local, const Matrix4x4& matrix);

}  // namespace engine
