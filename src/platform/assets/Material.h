#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Shader.h"
#include "platform/assets/ShaderPropertySheet.h"
#include "platform/core/Object.h"

namespace engine {

class ComputeBuffer;

// A shader with its property values and keywords. Named property accessors come from
// ShaderPropertySheet and take a name or a property id.
class Material : public Object, public ShaderPropertySheet {
public:
    explicit Material(Ref<Shader> shader) : shader(std::move(shader)) {}
    // A copy of the shader, name, property values, keywords and render queue of `other`.
    Material(const Material& other);

    Ref<Shader> shader;

    // "_Color"; white when not set, as a shader's tint starts.
    Color color() const;
    void SetColor(const Color& value) { SetColor(kColor, value); }
    using ShaderPropertySheet::SetColor;

    // "_MainTex" with its tiling.
    Ref<Texture> mainTexture() const { return GetTexture(kMainTex); }
    void SetMainTexture(Ref<Texture> texture) { SetTexture(kMainTex, std::move(texture)); }
    Vector2 mainTextureOffset() const { return GetTextureOffset(kMainTex); }
    void SetMainTextureOffset(Vector2 offset) { SetTextureOffset(kMainTex, offset); }
    Vector2 mainTextureScale() const { return GetTextureScale(kMainTex); }
    void SetMainTextureScale(Vector2 scale) { SetTextureScale(kMainTex, scale); }

    void EnableKeyword(std::string_view keyword) { keywords_.Enable(keyword); }
    void DisableKeyword(std::string_view keyword) { keywords_.Disable(keyword); }
    bool IsKeywordEnabled(std::string_view keyword) const { return keywords_.IsEnabled(keyword); }
    std::vector<std::string> shaderKeywords() const { return keywords_.list(); }
    void SetShaderKeywords(const std::vector<std::string>& keywords) { keywords_.Set(keywords); }

    // The tag's value: the material's override when set, else its shader's; empty without either.
    // No fallback shader is searched.
    std::string GetTag(std::string_view tag) const;
    // A material-level value of a tag; an empty value removes the override.
    void SetOverrideTag(std::string_view tag, std::string value);

    // The material's own queue if set, else its shader's (the geometry queue without one). Setting -1
    // goes back to the shader's.
    int renderQueue() const;
    void SetRenderQueue(int queue) { renderQueue_ = queue < 0 ? -1 : queue; }

    // Replaces every property value, buffer and keyword with those of `other` (shader and name
    // stay).
    void CopyPropertiesFromMaterial(const Material& other);

    // A buffer the shader reads; none when not set.
    void SetBuffer(ShaderProperty property, Ref<ComputeBuffer> buffer) { buffers_[property.id] = std::move(buffer); }
    Ref<ComputeBuffer> GetBuffer(ShaderProperty property) const {
        auto it = buffers_.find(property.id);
        return it == buffers_.end() ? Ref<ComputeBuffer>() : it->second;
    }

private:
    static constexpr const char* kColor = "_Color";
    static constexpr const char* kMainTex = "_MainTex";

    KeywordSet keywords_;
    int renderQueue_ = -1;
    std::map<int, Ref<ComputeBuffer>> buffers_;
    std::map<std::string, std::string, std::less<>> overrideTags_;
};

}  // namespace engine
