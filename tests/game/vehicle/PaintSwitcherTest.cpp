/*
 * Checks how a truck's paint reaches the renderers of its model. The fixture builds a truck record
 * with a red paint and a switcher with two hand-made materials, and each test then runs the
 * switcher and reads the materials back from the renderers. The fixed and body renderers take
 * material A and the second list material B, while the copying list keeps its own material and
 * takes over A's shader. Colours and mode are written after the materials are assigned, so a paint
 * with incomplete colours still changes the materials.
 */
#include <gtest/gtest.h>

#include "game/career/PaintHelper.h"
#include "game/career/PaintMaterialOps.h"
#include "game/career/PartShop.h"
#include "game/vehicle/PaintSwitcher.h"
#include "platform/assets/Material.h"
#include "platform/assets/Shader.h"
#include "platform/render/MeshRenderer.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// A truck model with one renderer in each list, materials A and B already loaded, and a truck
// whose installed paint is red.
class PaintSwitcherTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        paint = MakePart("Red");
        paint->useOwnColours = true;
        paint->materialAName = "RedBody";
        // Three different pure colours stand for A, B and C, so a mix-up of the order would show:
        // the tests expect red as colour A.
        paint->defaultColours = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
        truck = MakeTruck(MakeTruckDefinition({MakeSlot("Paint", PartKind::Paint, {paint})}), {{paint, true}});
        paint->materialAName.clear();  // the materials are given below
        Ref<GameObject> model = GameObject::Create("Model");
        switcher = model->AddComponent<PaintSwitcher>();
        switcher->materialA = Paintable(PaintSwitcher::kPaintShaderName);
        switcher->materialB = Paintable("Longhaul/Trim");
        switcher->fixedRenderers = {Renderer("Fixed")};
        switcher->bodyRenderers = {Renderer("Body")};
        switcher->secondRenderers = {Renderer("Trim")};
        switcher->copyRenderers = {Renderer("Mirror")};
    }
    static Ref<Material> Paintable(std::string_view shader) {
        Ref<Material> m = Object::Create<Material>(Shader::Find(shader));
        // Colour C is the only colour set in advance. If colour A turns up on a renderer later, it
        // can only have come from the paint.
        m->SetColor(PaintHelper::kColourC, Color(0, 0, 0, 0));
        return m;
    }
    static Ref<engine::Renderer> Renderer(const char* name) {
        Ref<MeshRenderer> r = GameObject::Create(name)->AddComponent<MeshRenderer>();
        // Each renderer starts with a plain material of its own, so the assignment of A or B is
        // visible as a change.
        r->SetSharedMaterial(Object::Create<Material>(Shader::Find("Longhaul/Plain")));
        return r;
    }
    static Color ColourA(const Ref<engine::Renderer>& r) { return r->material()->GetColor(PaintHelper::kColourA); }

    Ref<PartDefinition> paint;
    std::shared_ptr<TruckRecord> truck;
    Ref<PaintSwitcher> switcher;
};

TEST_F(PaintSwitcherTest, TheTrucksRenderersCarryItsSavedPaint) {
    const std::shared_ptr<TruckPartRecord> record = PaintHelper::FindPaintRecord(*truck);
    ASSERT_TRUE(record);
    // The mode is stored as an index and reaches the materials as a number: saved mode 1 is
    // expected as -0.3 on each of the four renderers below.
    record->savedMode = 1;
    switcher->ApplyPaintToTruck(*truck);
    EXPECT_EQ(switcher->fixedRenderers[0]->sharedMaterial(), switcher->materialA);
    EXPECT_EQ(switcher->bodyRenderers[0]->sharedMaterial(), switcher->materialA);
    EXPECT_EQ(switcher->secondRenderers[0]->sharedMaterial(), switcher->materialB);
    // The copying part takes A's standard shader onto its own material.
    EXPECT_EQ(switcher->copyRenderers[0]->material()->shader->name(), PaintSwitcher::kPaintShaderName);
    for (const auto* list : {&switcher->fixedRenderers, &switcher->bodyRenderers, &switcher->secondRenderers, &switcher->copyRenderers}) {
        EXPECT_EQ(ColourA((*list)[0]), Color(1, 0, 0, 1));
        EXPECT_FLOAT_EQ((*list)[0]->material()->GetFloat(PaintMaterialOps::kModeProperty), -0.3f);
    }
}

TEST_F(PaintSwitcherTest, APreviewWithTwoColoursAssignsTheMaterialsAndLogsAnError) {
    const std::shared_ptr<TruckPartRecord> record = PaintHelper::FindPaintRecord(*truck);
    // One of the three preview colours is removed, and the flag in the next call selects this
    // preview instead of the saved paint.
    record->previewColours.pop_back();
    switcher->ApplyPaint(record, true);
    EXPECT_EQ(switcher->bodyRenderers[0]->sharedMaterial(), switcher->materialA);
    EXPECT_EQ(CountLog(LogType::Error, "the preview has no three colours"), 1);
    // The error comes after the materials are assigned but before a colour is written, so the body
    // has material A without the property for colour A.
    EXPECT_FALSE(switcher->bodyRenderers[0]->material()->HasProperty(PaintHelper::kColourA));
    // An empty record is logged with its own message and does not crash.
    switcher->ApplyPaint({}, false);
    EXPECT_EQ(CountLog(LogType::Error, "no paint record"), 1);
}

TEST_F(PaintSwitcherTest, AnotherShaderOnMaterialAIsSwappedForTheReplacementKeepingItsValues) {
    switcher->materialA = Paintable("Longhaul/Chrome");
    // The value is set before the paint is applied, so finding 0.7 on the mirror shows that the
    // swap to the replacement shader carries the properties over.
    switcher->materialA->SetFloat(PaintSwitcher::kFloatProperty1, 0.7f);
    switcher->ApplyPaintToTruck(*truck);
    const Ref<Material> mirror = switcher->copyRenderers[0]->material();
    EXPECT_EQ(mirror->shader->name(), PaintSwitcher::kReplacementShaderName);
    EXPECT_FLOAT_EQ(mirror->GetFloat(PaintSwitcher::kFloatProperty1), 0.7f);
    EXPECT_FALSE(switcher->IsDefaultMaterial());
}

}  // namespace
}  // namespace longhaul::test
