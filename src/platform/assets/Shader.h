#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/ShaderPropertySheet.h"
#include "platform/core/Object.h"

namespace engine {

// A shader record, found by name, and the global shader values and keywords every material
// sees. Drawing reads these; nothing here compiles or runs a shader.
class Shader : public Object {
public:
    explicit Shader(std::string name) { SetName(std::move(name)); }

    // The shader with this name: made on the first call, the same one after (again made if it was
    // destroyed). Null, with an error logged, for an empty name.
    static Ref<Shader> Find(std::string_view name);

    // Queue of opaque geometry, where shaders draw unless set otherwise.
    static constexpr int kGeometryQueue = 2000;
    // Queue a material of this shader draws in unless the material sets its own.
    int renderQueue = kGeometryQueue;

    // The highest level of detail of the shader's passes drawn; 0 draws every one.
    int maximumLOD = 0;

    // A tag of the shader's passes (e.g. its render type); empty when it has none.
    std::string GetTag(std::string_view tag) const;
    void SetTag(std::string_view tag, std::string value);

    static int PropertyToID(std::string_view name) { return ShaderProperty::IdOf(name); }

    static void SetGlobalFloat(ShaderProperty property, float value) { Globals().SetFloat(property, value); }
    static float GetGlobalFloat(ShaderProperty property) { return Globals().GetFloat(property); }
    static void SetGlobalInt(ShaderProperty property, int value) { Globals().SetInt(property, value); }
    static int GetGlobalInt(ShaderProperty property) { return Globals().GetInt(property); }
    static void SetGlobalVector(ShaderProperty property, const Vector4& value) { Globals().SetVector(property, value); }
    static Vector4 GetGlobalVector(ShaderProperty property) { return Globals().GetVector(property); }
    static void SetGlobalColor(ShaderProperty property, const Color& value) { Globals().SetColor(property, value); }
    static Color GetGlobalColor(ShaderProperty property) { return Globals().GetColor(property); }
    static void SetGlobalMatrix(ShaderProperty property, const Matrix4x4& value) { Globals().SetMatrix(property, value); }
    static Matrix4x4 GetGlobalMatrix(ShaderProperty property) { return Globals().GetMatrix(property); }
    static void SetGlobalTexture(ShaderProperty property, Ref<Texture> value) {
        Globals().SetTexture(property, std::move(value));
    }
    static Ref<Texture> GetGlobalTexture(ShaderProperty property) { return Globals().GetTexture(property); }

    static void EnableKeyword(std::string_view keyword) { GlobalKeywords().Enable(keyword); }
    static void DisableKeyword(std::string_view keyword) { GlobalKeywords().Disable(keyword); }
    static bool IsKeywordEnabled(std::string_view keyword) { return GlobalKeywords().IsEnabled(keyword); }

    // Every global value, for the renderer. Cleared by the engine reset.
    static ShaderPropertySheet& Globals();
    static KeywordSet& GlobalKeywords();

private:
    std::map<std::string, std::string, std::less<>> tags_;
};

}  // namespace engine
