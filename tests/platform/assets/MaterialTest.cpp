/*
 * Checks how materials, property blocks and shaders keep values under property names or ids. One
 * helper writes a value of each kind into a sheet and a second reads them back, so the same pair
 * serves a material, its copy and a property block. The shader tests cover state that is shared
 * beyond one material: the shader found for a name, the global values and keywords, and the table
 * that turns names into ids. Engine::Reset empties the globals but keeps that table, so an id
 * cached before a reset still names its property afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/assets/Material.h"
#include "platform/assets/MaterialPropertyBlock.h"
#include "platform/assets/Shader.h"
#include "platform/assets/Texture2D.h"
#include "platform/core/Engine.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class MaterialTest : public test::PlatformTest {};

// Sets one value of every kind, by name or by id.
void SetEveryKind(ShaderPropertySheet& sheet, const Ref<Texture>& texture, bool byId) {
    // Both branches build a ShaderProperty, so the setter calls below are the same whichever way
    // the property is named.
    auto p = [byId](const char* name) { return byId ? ShaderProperty(Shader::PropertyToID(name)) : ShaderProperty(name); };
    sheet.SetFloat(p("_Wetness"), 0.25f);
    sheet.SetInt(p("_LightCount"), 3);
    sheet.SetColor(p("_GlowColor"), Color(0.1f, 0.2f, 0.3f, 0.4f));
    sheet.SetVector(p("_Wind"), Vector4(1, 2, 3, 4));
    sheet.SetMatrix(p("_Frame"), Matrix4x4::Scale(Vector3(2, 3, 4)));
    sheet.SetTexture(p("_DirtTex"), texture);
    sheet.SetTextureOffset(p("_DirtTex"), Vector2(0.5f, 0.25f));
    // Offset and scale are kept under the texture's own property name. The scale differs from the
    // (1, 1) that an unset one reads as, so a lost write would show.
    sheet.SetTextureScale(p("_DirtTex"), Vector2(4, 2));
}

// Expects a sheet filled by SetEveryKind with the same texture and not changed since. The reads
// mix literals, a std::string and ids however the values were written, so a value set by name must
// also be found by id and the other way round.
void ExpectEveryKind(const ShaderPropertySheet& sheet, const Ref<Texture>& texture) {
    const int detail = Shader::PropertyToID("_DirtTex");
    EXPECT_EQ(sheet.GetFloat("_Wetness"), 0.25f);
    EXPECT_EQ(sheet.GetInt(Shader::PropertyToID("_LightCount")), 3);
    EXPECT_EQ(sheet.GetColor(std::string("_GlowColor")), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(sheet.GetVector("_GlowColor"), Vector4(0.1f, 0.2f, 0.3f, 0.4f));  // colours are vectors
    EXPECT_EQ(sheet.GetVector("_Wind"), Vector4(1, 2, 3, 4));
    EXPECT_EQ(sheet.GetMatrix("_Frame"), Matrix4x4::Scale(Vector3(2, 3, 4)));
    EXPECT_EQ(sheet.GetTexture(detail), texture);
    EXPECT_EQ(sheet.GetTextureOffset(detail), Vector2(0.5f, 0.25f));
    EXPECT_EQ(sheet.GetTextureScale("_DirtTex"), Vector2(4, 2));
}

TEST_F(MaterialTest, PropertiesRoundTripByNameAndById) {
    // Declared before the materials, so it is destroyed after them and their references never
    // outlast it.
    Texture2D texture(2, 2);
    for (bool byId : {false, true}) {
        SCOPED_TRACE(byId ? "by id" : "by name");
        // A new material for each pass: values left from the pass by name would otherwise satisfy
        // the checks of the pass by id.
        Material material(Shader::Find("Test/Lit"));
        SetEveryKind(material, MakeRef(&texture), byId);
        ExpectEveryKind(material, MakeRef(&texture));
        EXPECT_TRUE(material.HasProperty("_Wind"));
        EXPECT_FALSE(material.HasProperty("_Missing"));
    }
}

TEST_F(MaterialTest, UnsetValuesReadAsDefaults) {
    Material material(Shader::Find("Test/Lit"));
    EXPECT_EQ(material.GetFloat("_Missing"), 0.0f);
    EXPECT_EQ(material.GetColor("_Missing"), Color(0, 0, 0, 0));
    EXPECT_EQ(material.GetTexture("_Missing"), nullptr);
    EXPECT_EQ(material.GetTextureScale("_Missing"), Vector2(1, 1));
    EXPECT_EQ(material.GetMatrix("_Missing"), Matrix4x4::identity);
    // The shortcut has a default of its own: white, where an unset colour read by name gives (0,
    // 0, 0, 0).
    EXPECT_EQ(material.color(), Color::white);
    EXPECT_EQ(material.renderQueue(), Shader::kGeometryQueue);
}

TEST_F(MaterialTest, ShortcutsUseTheirNamedProperties) {
    Texture2D texture(2, 2);
    Material material(Shader::Find("Test/Lit"));
    material.SetColor(Color::red);
    material.SetMainTexture(MakeRef(&texture));
    material.SetMainTextureOffset(Vector2(0.5f, 0));
    EXPECT_EQ(material.GetColor("_Color"), Color::red);
    EXPECT_EQ(material.GetTexture("_MainTex"), MakeRef(&texture));
    EXPECT_EQ(material.GetTextureOffset("_MainTex"), Vector2(0.5f, 0));
    // Setting the offset alone leaves the scale at its default of one.
    EXPECT_EQ(material.mainTextureScale(), Vector2(1, 1));
}

TEST_F(MaterialTest, CopiesAreIndependent) {
    Texture2D texture(2, 2);
    Ref<Shader> shader = Shader::Find("Test/Lit");
    Material original(shader);
    original.SetName("Paint");
    SetEveryKind(original, MakeRef(&texture), false);
    original.EnableKeyword("_GLOW");
    original.SetRenderQueue(3000);

    Material copy(original);
    EXPECT_EQ(copy.shader, shader);
    EXPECT_EQ(copy.name(), "Paint");
    ExpectEveryKind(copy, MakeRef(&texture));
    EXPECT_TRUE(copy.IsKeywordEnabled("_GLOW"));
    EXPECT_EQ(copy.renderQueue(), 3000);

    // Writes go to the copy first and then to the original, so storage shared between them would
    // show whichever side changes. _Wetness must stay 0.25 in the original while the copy holds
    // 0.9.
    copy.SetFloat("_Wetness", 0.9f);
    copy.DisableKeyword("_GLOW");
    original.SetVector("_Wind", Vector4::zero);
    EXPECT_EQ(original.GetFloat("_Wetness"), 0.25f);
    EXPECT_TRUE(original.IsKeywordEnabled("_GLOW"));
    EXPECT_EQ(copy.GetVector("_Wind"), Vector4(1, 2, 3, 4));
}

TEST_F(MaterialTest, CopyPropertiesReplacesValuesButKeepsShaderAndName) {
    Material source(Shader::Find("Test/Lit"));
    source.SetFloat("_A", 1);
    source.EnableKeyword("_K1");
    Material target(Shader::Find("Test/Unlit"));
    target.SetName("Target");
    target.SetFloat("_B", 2);
    target.EnableKeyword("_K2");
    // The values and keywords are replaced, not merged: _B and _K2, set only on the target, are
    // gone afterwards, and _A and _K1 take their place.
    target.CopyPropertiesFromMaterial(source);
    EXPECT_EQ(target.shader, Shader::Find("Test/Unlit"));
    EXPECT_EQ(target.name(), "Target");
    EXPECT_EQ(target.GetFloat("_A"), 1.0f);
    EXPECT_FALSE(target.HasProperty("_B"));
    EXPECT_EQ(target.shaderKeywords(), std::vector<std::string>{"_K1"});
}

TEST_F(MaterialTest, KeywordsAndRenderQueue) {
    Ref<Shader> shader = Shader::Find("Test/Transparent");
    shader->renderQueue = 3000;
    Material material(shader);
    material.EnableKeyword("_B");
    material.EnableKeyword("_A");
    material.EnableKeyword("_B");
    // Enabled in the order _B, _A, _B, the keywords read back in name order with the repeat
    // dropped.
    EXPECT_EQ(material.shaderKeywords(), (std::vector<std::string>{"_A", "_B"}));
    material.DisableKeyword("_B");
    // Disabling a keyword that was never enabled is harmless and leaves the others alone.
    material.DisableKeyword("_NEVER");
    EXPECT_FALSE(material.IsKeywordEnabled("_B"));
    // Replaces the whole set, so _A, still enabled until now, disappears, and the second _X counts
    // once.
    material.SetShaderKeywords({"_X", "_Y", "_X"});
    EXPECT_EQ(material.shaderKeywords(), (std::vector<std::string>{"_X", "_Y"}));

    EXPECT_EQ(material.renderQueue(), 3000);  // the shader's
    material.SetRenderQueue(2450);
    EXPECT_EQ(material.renderQueue(), 2450);
    // -1 gives up the material's own queue, so the value falls back from 2450 to the shader's
    // 3000.
    material.SetRenderQueue(-1);
    EXPECT_EQ(material.renderQueue(), 3000);
}

TEST_F(MaterialTest, PropertyBlockHoldsValuesUntilCleared) {
    Texture2D texture(2, 2);
    MaterialPropertyBlock block;
    EXPECT_TRUE(block.isEmpty());
    SetEveryKind(block, MakeRef(&texture), true);
    EXPECT_FALSE(block.isEmpty());
    ExpectEveryKind(block, MakeRef(&texture));
    block.Clear();
    EXPECT_TRUE(block.isEmpty());
    // Clearing forgets the properties themselves and does not just put them back to default
    // values.
    EXPECT_FALSE(block.HasProperty("_Wind"));
}

class ShaderTest : public test::PlatformTest {};

TEST_F(ShaderTest, FindGivesOneShaderPerName) {
    Ref<Shader> lit = Shader::Find("Test/Lit");
    ASSERT_TRUE(lit);
    EXPECT_EQ(lit->name(), "Test/Lit");
    EXPECT_EQ(Shader::Find("Test/Lit"), lit);
    EXPECT_NE(Shader::Find("Test/Unlit"), lit);
    LogCapture capture;
    EXPECT_FALSE(Shader::Find(""));
    EXPECT_EQ(capture.Count(LogType::Error), 1);

    // The local reference is kept after the destruction, so the check below can tell the new
    // shader from the old one.
    Object::DestroyImmediate(lit);
    Ref<Shader> again = Shader::Find("Test/Lit");
    ASSERT_TRUE(again);  // a destroyed shader is made anew
    EXPECT_NE(again, lit);
}

TEST_F(ShaderTest, GlobalsAndKeywordsLastUntilReset) {
    Texture2D texture(2, 2);
    Shader::SetGlobalFloat("_WetRoads", 0.75f);
    Shader::SetGlobalInt(Shader::PropertyToID("_Lights"), 4);
    Shader::SetGlobalColor("_FogColor", Color::gray);
    Shader::SetGlobalVector("_WindDir", Vector4(1, 0, 0, 0));
    Shader::SetGlobalMatrix("_Shadow", Matrix4x4::Translate(Vector3(1, 2, 3)));
    Shader::SetGlobalTexture("_Noise", MakeRef(&texture));
    Shader::EnableKeyword("RAIN_ON");
    EXPECT_EQ(Shader::GetGlobalFloat(Shader::PropertyToID("_WetRoads")), 0.75f);
    EXPECT_EQ(Shader::GetGlobalInt("_Lights"), 4);
    EXPECT_EQ(Shader::GetGlobalColor("_FogColor"), Color::gray);
    EXPECT_EQ(Shader::GetGlobalVector("_WindDir"), Vector4(1, 0, 0, 0));
    EXPECT_EQ(Shader::GetGlobalMatrix("_Shadow"), Matrix4x4::Translate(Vector3(1, 2, 3)));
    EXPECT_EQ(Shader::GetGlobalTexture("_Noise"), MakeRef(&texture));
    EXPECT_TRUE(Shader::IsKeywordEnabled("RAIN_ON"));
    Shader::DisableKeyword("RAIN_ON");
    EXPECT_FALSE(Shader::IsKeywordEnabled("RAIN_ON"));
    // Enabled once more because the check after the reset would otherwise pass on the
    // DisableKeyword above.
    Shader::EnableKeyword("RAIN_ON");

    const int id = Shader::PropertyToID("_WetRoads");
    Engine::Reset();
    EXPECT_EQ(Shader::GetGlobalFloat("_WetRoads"), 0.0f);
    EXPECT_EQ(Shader::GetGlobalTexture("_Noise"), nullptr);
    EXPECT_FALSE(Shader::IsKeywordEnabled("RAIN_ON"));
    // Covers the kinds not read one by one after the reset, such as the int, the vector and the
    // matrix.
    EXPECT_TRUE(Shader::Globals().isEmpty());
    EXPECT_EQ(Shader::PropertyToID("_WetRoads"), id);  // ids stay valid for cached copies
}

TEST_F(ShaderTest, PropertyIdsAreStablePerName) {
    const int a = Shader::PropertyToID("_Alpha");
    const int b = Shader::PropertyToID("_Beta");
    EXPECT_NE(a, b);
    // A std::string with the same characters must reach the same id as the literal, so ids follow
    // the text and not the pointer.
    EXPECT_EQ(Shader::PropertyToID(std::string("_Alpha")), a);
    EXPECT_NE(Shader::PropertyToID("_alpha"), a);  // names are case-sensitive
}

}  // namespace
}  // namespace engine
