// Canvas renderers: meshes drawn at their object's place in the canvas's draw order, carried by
// the object's transform into screen pixels, in the material's colour.
#include <gtest/gtest.h>

#include <vector>

#include "platform/assets/Material.h"
#include "platform/assets/Mesh.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Screen.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "support/PlatformFixture.h"
#include "support/CanvasFixture.h"

namespace engine {
namespace {

// Gives each test a canvas at scale 2, a half-transparent blue material and a one-triangle mesh.
// The tests build the draw list with Order() and then look at single records through RecordOf().
class CanvasRendererTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Screen::SetSize(1600, 1200);
        // 1600 × 1200 screen pixels over 800 × 600 canvas pixels give the factor 2 used in the
        // expected points.
        canvas = test::FittedCanvas(Vector2(800, 600));  // scale 2
        material = Object::Create<Material>(Ref<Shader>());
        material->SetColor(Color(0, 0, 1, 0.5f));
        mesh = Object::Create<Mesh>();
        // The depth of 7 is there to show that it has no effect on the screen points.
        mesh->SetVertices({{0, 0, 7}, {100, 0, 7}, {0, 100, 7}});
        mesh->SetTriangles({0, 1, 2});
    }
    // An object under `parent` (the canvas by default) whose rectangle's pivot is its bottom-left
    // corner, at `position` canvas pixels from the parent's bottom-left corner.
    Ref<GameObject> Corner(const char* name, Vector2 position, const Ref<GameObject>& parent = nullptr) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetParent((parent ? parent : canvas->gameObject())->transform(), false);
        Ref<RectTransform> rect = object->AddComponent<RectTransform>();
        // With both anchors and the pivot at the bottom-left corner, the anchored position is
        // simply the offset from the parent's corner, and the size delta is the full size.
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({0, 0});
        rect->SetPivot({0, 0});
        rect->SetSizeDelta({200, 200});
        rect->SetAnchoredPosition(position);
        return object;
    }
    Ref<CanvasRenderer> Renderer(const Ref<GameObject>& object) {
        Ref<CanvasRenderer> renderer = object->AddComponent<CanvasRenderer>();
        // Renderers made here share the fixture's mesh and material, so an edit to either shows in
        // the next draw list of each of them.
        renderer->SetMesh(mesh);
        renderer->SetMaterial(material, nullptr);
        return renderer;
    }
    // Rebuilds the list before reading it, so changes made since the last call are included.
    // Images and canvas renderers are both handled as Graphic, which lets one list of pointers
    // express their common order.
    std::vector<const Graphic*> Order() {
        UIDrawList::Build();
        std::vector<const Graphic*> out;
        for (const UIDrawRecord& r : UIDrawList::records()) out.push_back(r.graphic);
        return out;
    }
    // Searches the list as last built: call Order() first, and look the record up again after each
    // rebuild. Null means that the graphic is not drawn.
    static const UIDrawRecord* RecordOf(const Graphic* g) {
        for (const UIDrawRecord& r : UIDrawList::records())
            if (r.graphic == g) return &r;
        return nullptr;
    }

    Ref<Canvas> canvas;
    Ref<Material> material;
    Ref<Mesh> mesh;
};

TEST_F(CanvasRendererTest, TheMeshIsCarriedByItsTransformIntoScreenPixelsInTheMaterialsColour) {
    Ref<GameObject> group = Corner("Group", {0, 0});
    group->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Ref<GameObject> object = Corner("Mask", {10, 20}, group);
    // Halves the mesh about the object's corner. The vertex (100, 0) becomes (50, 0), moves by
    // (10, 20) to (60, 20), and lands on the screen at (120, 40).
    object->transform()->SetLocalScale({0.5f, 0.5f, 1.0f});
    Ref<CanvasRenderer> renderer = Renderer(object);
    // The half green has nothing to act on, as the material's green is 0. Alpha is 1 × 0.5 × 0.5 =
    // 0.25.
    renderer->SetColor(Color(1, 0.5f, 1, 1));
    Order();
    const UIDrawRecord* record = RecordOf(renderer.get());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, UIDrawKind::Mesh);
    ASSERT_TRUE(record->meshPoints && record->meshTriangles);
    // Canvas pixels (10, 20) + v / 2, times the canvas scale 2; the depth plays no part.
    EXPECT_EQ(*record->meshPoints, (std::vector<Vector2>{{20, 40}, {120, 40}, {20, 140}}));
    EXPECT_EQ(*record->meshTriangles, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(record->color, Color(0, 0, 1, 0.25f)) << "renderer × material × group alpha";
    EXPECT_EQ(record->texture, nullptr);
    EXPECT_FALSE(record->raycast);

    // A mesh edited later is drawn as it is now.
    mesh->SetVertices({{0, 0, 0}, {50, 0, 0}, {0, 50, 0}, {50, 50, 0}});
    mesh->SetTriangles({0, 1, 2, 2, 1, 3});
    // The renderer is not told of the edit; rebuilding the list is enough. The new last vertex
    // (50, 50) gives (25 + 10, 25 + 20) × 2 = (70, 90).
    Order();
    EXPECT_EQ(RecordOf(renderer.get())->meshTriangles->size(), 6u);
    EXPECT_EQ(RecordOf(renderer.get())->meshPoints->back(), Vector2(70, 90));
}

TEST_F(CanvasRendererTest, ItDrawsAtItsObjectsPlaceInTheSiblingOrderAndOnlyWithAMeshAndAMaterial) {
    Ref<GameObject> owner = Corner("Owner", {0, 0});
    Ref<Image> ownImage = owner->AddComponent<Image>();
    Ref<GameObject> maskObject = Corner("Mask", {0, 0}, owner);
    Ref<CanvasRenderer> renderer = Renderer(maskObject);
    Ref<Image> later = Corner("Later", {0, 0}, owner)->AddComponent<Image>();
    Ref<Image> after = Corner("After", {0, 0})->AddComponent<Image>();
    EXPECT_EQ(Order(), (std::vector<const Graphic*>{ownImage.get(), renderer.get(), later.get(), after.get()}));
    // Last among Owner's children only: the renderer moves behind Later but stays before After,
    // which lies outside Owner.
    maskObject->transform()->SetAsLastSibling();
    EXPECT_EQ(Order(), (std::vector<const Graphic*>{ownImage.get(), later.get(), renderer.get(), after.get()}));

    const std::vector<const Graphic*> without{ownImage.get(), later.get(), after.get()};
    renderer->SetMaterial(nullptr, nullptr);
    EXPECT_EQ(Order(), without) << "no material";
    // Each step restores what the one before took away, so that exactly one thing is missing at a
    // time.
    renderer->SetMaterial(material, nullptr);
    renderer->SetMesh(nullptr);
    EXPECT_EQ(Order(), without) << "no mesh";
    renderer->SetMesh(Object::Create<Mesh>());
    EXPECT_EQ(Order(), without) << "an empty mesh";
    // A usable mesh is put back first; otherwise the empty mesh, and not Clear(), could be the
    // reason for the missing record.
    renderer->SetMesh(mesh);
    renderer->Clear();
    EXPECT_EQ(Order(), without) << "cleared";
}

TEST_F(CanvasRendererTest, RectMasksClipItUnlessItsRectClippingIsOff) {
    Ref<GameObject> viewport = Corner("Viewport", {0, 0});
    // The mask sits on the parent, and its effect on the child shows in the `clipped` flag of the
    // child's record.
    viewport->AddComponent<RectMask>();
    Ref<CanvasRenderer> renderer = Renderer(Corner("Mask", {0, 0}, viewport));
    EXPECT_TRUE(renderer->hasRectClipping());
    Order();
    EXPECT_TRUE(RecordOf(renderer.get())->clipped);
    renderer->DisableRectClipping();
    // The setting reaches the records only through a rebuild, so the list is built again before
    // the flag is read.
    Order();
    EXPECT_FALSE(RecordOf(renderer.get())->clipped);
}

}  // namespace
}  // namespace engine
