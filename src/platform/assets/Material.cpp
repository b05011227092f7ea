/*
 * Resolves what a material sets itself against what its shader offers: render queue and tags take
 * the material's own value first, then the shader's, then a default. Copying comes in two
 * strengths, a full one by the constructor and a narrower one onto an existing material.
 */
#include "platform/assets/Material.h"
#include "platform/reflect/Reflect.h"

namespace engine {

Material::Material(const Material& other)
    : Object(), ShaderPropertySheet(other), shader(other.shader), keywords_(other.keywords_), renderQueue_(other.renderQueue_),
      buffers_(other.buffers_), overrideTags_(other.overrideTags_) {
    // The Object base starts out fresh in a copy, so the name has to be carried over separately.
    SetName(other.name());
}

Color Material::color() const { return HasProperty(kColor) ? GetColor(kColor) : Color(1, 1, 1, 1); }

int Material::renderQueue() const {
    // 0 counts as a queue that was set; only a negative value defers to the shader.
    if (renderQueue_ >= 0) return renderQueue_;
    return shader ? shader->renderQueue : Shader::kGeometryQueue;
}

std::string Material::GetTag(std::string_view tag) const {
    auto it = overrideTags_.find(tag);
    if (it != overrideTags_.end()) return it->second;
    return shader ? shader->GetTag(tag) : std::string();
}

void Material::SetOverrideTag(std::string_view tag, std::string value) {
    if (value.empty()) {
        auto it = overrideTags_.find(tag);
        if (it != overrideTags_.end()) overrideTags_.erase(it);
        return;
    }
    overrideTags_.insert_or_assign(std::string(tag), std::move(value));
}

// Override tags and the render queue stay as they are too, unlike in the copy constructor.
void Material::CopyPropertiesFromMaterial(const Material& other) {
    CopyValuesFrom(other);
    keywords_ = other.keywords_;
    buffers_ = other.buffers_;
}

ENGINE_REFLECT_DEFINE(Material, EngineType("Material"), Base<Object>());

}  // namespace engine
