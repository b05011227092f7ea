#pragma once
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector4.h"

namespace engine {

class Texture;

// A shader property named either by its name or by its id (Shader::PropertyToID), so every
// accessor below takes both: SetFloat("_Glossiness", 0.5f) and SetFloat(glossId, 0.5f).
struct ShaderProperty {
    ShaderProperty(int id) : id(id) {}
    ShaderProperty(std::string_view name) : id(IdOf(name)) {}
    ShaderProperty(const std::string& name) : id(IdOf(name)) {}
    ShaderProperty(const char* name) : id(IdOf(name)) {}

    // The same id for the same name for the life of the process. Ids are never reset, so an
    // id cached in a static stays valid across engine resets.
    static int IdOf(std::string_view name);

    int id;
};

// Named shader values: the properties of a material, of a property block, and the global
// shader values. Ints are kept as floats, as shaders see them (exact up to 2^24). Colours and
// vectors share one slot per name. Unset values read as zero, a null texture, a texture scale
// of (1, 1) and an identity matrix.
class ShaderPropertySheet {
public:
    void SetFloat(ShaderProperty property, float value) { floats_[property.id] = value; }
    float GetFloat(ShaderProperty property) const;
    void SetInt(ShaderProperty property, int value) { SetFloat(property, float(value)); }
    int GetInt(ShaderProperty property) const { return int(GetFloat(property)); }
    void SetVector(ShaderProperty property, const Vector4& value) { vectors_[property.id] = value; }
    Vector4 GetVector(ShaderProperty property) const;
    void SetColor(ShaderProperty property, const Color& value) { SetVector(property, {value.r, value.g, value.b, value.a}); }
    Color GetColor(ShaderProperty property) const;
    void SetMatrix(ShaderProperty property, const Matrix4x4& value) { matrices_[property.id] = value; }
    Matrix4x4 GetMatrix(ShaderProperty property) const;
    void SetTexture(ShaderProperty property, Ref<Texture> value) { textures_[property.id] = std::move(value); }
    Ref<Texture> GetTexture(ShaderProperty property) const;
    void SetTextureOffset(ShaderProperty property, Vector2 offset);
    Vector2 GetTextureOffset(ShaderProperty property) const;
    void SetTextureScale(ShaderProperty property, Vector2 scale);
    Vector2 GetTextureScale(ShaderProperty property) const;

    // True when a value of any kind has been set under this name.
    bool HasProperty(ShaderProperty property) const;
    bool isEmpty() const;
    void Clear();

protected:
    void CopyValuesFrom(const ShaderPropertySheet& other) { *this = other; }

private:
    // Texture tiling of a texture property (scale in x, y and offset in z, w), made if missing.
    Vector4& TilingSlot(int id);

    std::unordered_map<int, float> floats_;
    std::unordered_map<int, Vector4> vectors_;
    std::unordered_map<int, Matrix4x4> matrices_;
    std::unordered_map<int, Ref<Texture>> textures_;
    std::unordered_map<int, Vector4> tilings_;  // scale in x, y; offset in z, w
};

// Enabled shader keywords (a material's or the global set), listed in name order.
class KeywordSet {
public:
    void Enable(std::string_view keyword) { keywords_.emplace(keyword); }
    void Disable(std::string_view keyword);
    bool IsEnabled(std::string_view keyword) const { return keywords_.find(keyword) != keywords_.end(); }
    std::vector<std::string> list() const { return {keywords_.begin(), keywords_.end()}; }
    void Set(const std::vector<std::string>& keywords) { keywords_ = {keywords.begin(), keywords.end()}; }
    void Clear() { keywords_.clear(); }

private:
    std::set<std::string, std::less<>> keywords_;
};

}  // namespace engine
