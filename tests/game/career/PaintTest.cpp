/*
 * Checks the paint shop's handling of paint records and the writing of their colours and mode to
 * materials. Each record carries a preview and a saved set of values: previews are edited freely,
 * then either reverted to the saved set, reset to the paint's defaults, or committed to become the
 * saved set. The material tests work on renderers made here and read the properties back from the
 * renderer's own material.
 */
#include <gtest/gtest.h>

#include "game/career/GameServices.h"
#include "game/career/PaintHelper.h"
#include "game/career/PaintMaterialOps.h"
#include "game/career/PartShop.h"
#include "platform/assets/Material.h"
#include "platform/render/MeshRenderer.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// A truck whose paint slot holds an owned red paint (installed), an unowned blue one and a hidden
// one, each with its own colours.
class PaintTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        red = Paint("Red", Color(1, 0, 0, 1));
        blue = Paint("Blue", Color(0, 0, 1, 1));
        hidden = Paint("Hidden", Color(0, 1, 0, 1));
        hidden->hiddenInPaintShop = true;
        MakeSlot("Engine", PartKind::NoModel, {"Diesel"});
        slot = MakeSlot("Paint", PartKind::Paint, {red, blue, hidden});
        truck = MakeTruck(MakeTruckDefinition({slot}), {{red, true}});
    }
    // Gives a paint three default colours of which the first differs between paints, so a mix-up
    // of two paints shows in colour 0.
    static Ref<PartDefinition> Paint(const std::string& name, Color first) {
        Ref<PartDefinition> paint = MakePart(name);
        paint->materialAName = name + "Body";
        paint->useOwnColours = true;
        paint->defaultColours = {first, Color(0.5f, 0.5f, 0.5f, 1), Color(0, 0, 0, 1)};
        return paint;
    }
    // Makes a panel whose material has the fourth colour property and, on request, the third. That
    // choice decides where the third paint colour is written.
    static Ref<MeshRenderer> Painted(bool withC) {
        Ref<Material> material = Object::Create<Material>(Ref<Shader>());
        material->SetColor(PaintHelper::kColourD, Color(0, 0, 0, 0));
        if (withC) material->SetColor(PaintHelper::kColourC, Color(0, 0, 0, 0));
        // No mode writes 7, so a mode change that did nothing would be seen.
        material->SetFloat(PaintMaterialOps::kModeProperty, 7.0f);
        Ref<MeshRenderer> renderer = GameObject::Create("Panel")->AddComponent<MeshRenderer>();
        renderer->SetSharedMaterial(material);
        return renderer;
    }

    Ref<PartDefinition> red, blue, hidden;
    Ref<PartSlot> slot;
    std::shared_ptr<TruckRecord> truck;
};

TEST_F(PaintTest, TheShopListSkipsHiddenPaintsAndOffersUnownedOnesAsFreshRecords) {
    EXPECT_EQ(PaintHelper::FindPaintSlot(*truck), slot);
    const std::shared_ptr<TruckPartRecord> owned = PaintHelper::FindPaintRecord(*truck);
    ASSERT_TRUE(owned);
    EXPECT_EQ(owned->definition, red);
    // The preview is spoilt on purpose: collecting the list has to put the saved values back, so a
    // shop visit does not start with leftovers from the last one.
    owned->previewColours[0] = Color(0, 0, 0, 1);
    owned->previewMode = 0;

    const auto list = PaintHelper::CollectPaintRecords(*truck);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], owned);
    EXPECT_EQ(owned->previewColours, owned->savedColours) << "the preview is restored";
    EXPECT_EQ(owned->previewMode, 2);
    // Blue gets a record made for the list alone. The truck still has one part afterwards, so
    // looking at a paint does not make it owned.
    EXPECT_EQ(list[1]->definition, blue);
    EXPECT_EQ(truck->parts.size(), 1u) << "an unowned paint is not added";
    EXPECT_FALSE(GameServices::GetPartShop().OwnsDefinition(blue.get(), *truck));
}

TEST_F(PaintTest, PreviewsAreResetRevertedAndCommitted) {
    const std::shared_ptr<TruckPartRecord> paint = PaintHelper::CollectPaintRecords(*truck)[0];
    const std::vector<Color> saved = paint->savedColours;
    PaintHelper::SetPreviewColour(*paint, 1, Color(0.2f, 0.3f, 0.4f, 1));
    PaintHelper::SetPreviewMode(*paint, 1);
    // Valid colour indexes are 0 to 2; index 3 is logged as an error and otherwise ignored.
    PaintHelper::SetPreviewColour(*paint, 3, Color(0, 0, 0, 1));
    EXPECT_EQ(CountLog(LogType::Error, "no preview colour 3"), 1);
    PaintHelper::RevertPreview(*paint);
    EXPECT_EQ(paint->previewColours, saved);
    EXPECT_EQ(paint->previewMode, 2);

    // Up to here saved and default colours are equal. Changing the saved one lets the next check
    // tell a reset, which uses the paint's defaults, from a revert, which uses the saved values.
    paint->savedColours[0] = Color(0.1f, 0.1f, 0.1f, 1);
    PaintHelper::ResetPreview(*paint);
    EXPECT_EQ(paint->previewColours, red->defaultColours);

    PaintHelper::SetPreviewColour(*paint, 0, Color(0.9f, 0.8f, 0.7f, 1));
    PaintHelper::SetPreviewMode(*paint, 0);
    PaintHelper::CommitPreview(paint, *truck);
    EXPECT_EQ(paint->savedColours[0], Color(0.9f, 0.8f, 0.7f, 1));
    EXPECT_EQ(paint->savedMode, 0);
    EXPECT_TRUE(paint->installed);
    // After a commit the two sets must not share storage, or the next preview would overwrite the
    // saved paint.
    PaintHelper::SetPreviewColour(*paint, 0, Color(0, 0, 0, 1));
    EXPECT_EQ(paint->savedColours[0], Color(0.9f, 0.8f, 0.7f, 1)) << "separate copies";
}

TEST_F(PaintTest, MaterialOpsWriteTheModeTableAndPreferCForTheThirdColour) {
    const PaintMaterialOps& ops = GameServices::GetPaintMaterialOps();
    Ref<MeshRenderer> renderer = Painted(true);
    struct Case {
        int mode;
        float written;
    };
    // Mode 3 writes nothing and shows 0 here because mode 2 ran just before it; the sequence 1
    // then 3 below keeps -0.3 and so proves it. The order of these cases therefore matters.
    for (const Case& c : {Case{0, -0.9f}, Case{1, -0.3f}, Case{2, 0.0f}, Case{3, 0.0f}, Case{9, 0.0f}}) {
        ops.SetMode(*renderer, c.mode);
        EXPECT_FLOAT_EQ(renderer->material()->GetFloat(PaintMaterialOps::kModeProperty), c.written) << c.mode;
    }
    ops.SetMode(*renderer, 1);
    ops.SetMode(*renderer, 3);
    EXPECT_FLOAT_EQ(renderer->material()->GetFloat(PaintMaterialOps::kModeProperty), -0.3f) << "mode 3 leaves it";
    EXPECT_FLOAT_EQ(renderer->sharedMaterial()->GetFloat(PaintMaterialOps::kModeProperty), -0.3f) << "the own copy";

    const std::vector<Color> colours = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
    ops.SetColours(*renderer, colours);
    const Ref<Material> m = renderer->material();
    EXPECT_EQ(m->GetColor(PaintHelper::kColourA), colours[0]);
    EXPECT_EQ(m->GetColor(PaintHelper::kColourB), colours[1]);
    EXPECT_EQ(m->GetColor(PaintHelper::kColourC), colours[2]);
    // The third colour went to C, so D keeps its starting value.
    EXPECT_EQ(m->GetColor(PaintHelper::kColourD), Color(0, 0, 0, 0));

    Ref<MeshRenderer> onlyD = Painted(false);
    // This material lacks C, so the third colour goes to D instead.
    ops.SetColour(*onlyD, 2, colours[2]);
    EXPECT_EQ(onlyD->material()->GetColor(PaintHelper::kColourD), colours[2]);
    ops.SetColour(*onlyD, 5, colours[0]);
    // Two colours are refused as a whole and logged; that property A is still absent shows that
    // not even the first one was written.
    ops.SetColours(*onlyD, {colours[0], colours[1]});
    EXPECT_FALSE(onlyD->material()->HasProperty(PaintHelper::kColourA));
    EXPECT_EQ(CountLog(LogType::Error, "three colours"), 1);
}

}  // namespace
}  // namespace longhaul::test
