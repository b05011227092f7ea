// The screen line kit: rounded rectangles written into point lists, fill meshes, and lines drawn
// at their owner's place in the canvas's draw order, in screen pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Screen.h"
#include "platform/kits/ScreenLine.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "support/PlatformFixture.h"
#include "support/CanvasFixture.h"

namespace engine {
namespace {

// Checks the point count, the closing point, the bounding box and the first arc over four shapes,
// so a change to the order of the points shows up here.
TEST(ScreenLineShapeTest, ARoundedRectangleIsClosedAndKeepsToItsCorners) {
    struct Case {
        Vector2 a, b;
        float radius;
        int segments;
        float usedRadius;  // limited to half the shorter side
    };
    // The third rectangle is 20 by 10, so the asked radius of 10 is cut to half the shorter side,
    // 5. With radius 0 the points of an arc fall together on the corner, yet they still count.
    const Case cases[] = {
        {{0, 0}, {200, 100}, 10.0f, 5, 10.0f},
        {{200, 100}, {0, 0}, 10.0f, 5, 10.0f},  // corners in either order
        {{10, 20}, {30, 30}, 10.0f, 3, 5.0f},
        {{0, 0}, {50, 50}, 0.0f, 1, 0.0f},
    };
    for (const Case& c : cases) {
        std::vector<Vector2> points;
        const int end = ScreenLine::MakeRoundedRect(points, c.a, c.b, c.radius, c.segments);
        // Four arcs of segments + 1 points, then the closing point: 5 segments give 4 * 6 + 1 =
        // 25.
        const size_t count = size_t(4 * (c.segments + 1) + 1);
        // Stops the test on a wrong count, since the reads below index into the list.
        ASSERT_EQ(points.size(), count);
        EXPECT_EQ(end, int(count));
        EXPECT_EQ(points.front(), points.back()) << "closed";
        float xMin = 1e9f, xMax = -1e9f, yMin = 1e9f, yMax = -1e9f;
        for (const Vector2& p : points) {
            xMin = std::min(xMin, p.x), xMax = std::max(xMax, p.x);
            yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
        }
        EXPECT_NEAR(xMin, std::min(c.a.x, c.b.x), 1e-4f);
        EXPECT_NEAR(xMax, std::max(c.a.x, c.b.x), 1e-4f);
        EXPECT_NEAR(yMin, std::min(c.a.y, c.b.y), 1e-4f);
        EXPECT_NEAR(yMax, std::max(c.a.y, c.b.y), 1e-4f);
        // The first arc runs from the bottom edge up the right edge around its corner's centre.
        const Vector2 centre(std::max(c.a.x, c.b.x) - c.usedRadius, std::min(c.a.y, c.b.y) + c.usedRadius);
        // The upper limit is inclusive because an arc of n segments has n + 1 points. In the third
        // case the centre is (30 - 5, 20 + 5) = (25, 25).
        for (int i = 0; i <= c.segments; ++i) EXPECT_NEAR(Vector2::Distance(points[size_t(i)], centre), c.usedRadius, 1e-3f);
        EXPECT_NEAR(points[0].y, std::min(c.a.y, c.b.y), 1e-4f);
        EXPECT_NEAR(points[size_t(c.segments)].x, std::max(c.a.x, c.b.x), 1e-4f);
    }
}

TEST(ScreenLineShapeTest, ARectangleWrittenFromAnIndexKeepsTheEarlierPointsAndGrowsTheList) {
    // The value (7, 7) marks the slots, so that any slot the call overwrites can be told from one
    // it left alone.
    std::vector<Vector2> points(30, Vector2(7, 7));
    const int end = ScreenLine::MakeRoundedRect(points, {0, 0}, {100, 100}, 10.0f, 5, 2);
    // The result is the index one past the last point written: 25 points from index 2 end at 27.
    EXPECT_EQ(end, 2 + 25);
    EXPECT_EQ(points.size(), 30u) << "a longer list is not cut";
    EXPECT_EQ(points[1], Vector2(7, 7));
    // Slots 27 to 29 lie behind the rectangle and keep their old value.
    EXPECT_EQ(points[29], Vector2(7, 7));
    // The closing point repeats the rectangle's own first point at the start index, not the first
    // point of the list.
    EXPECT_EQ(points[2], points[26]);
    // Three slots are too few for 1 + 25 points, so the list grows to exactly 26.
    std::vector<Vector2> shorter(3);
    EXPECT_EQ(ScreenLine::MakeRoundedRect(shorter, {0, 0}, {100, 100}, 10.0f, 5, 1), 26);
    EXPECT_EQ(shorter.size(), 26u);
}

TEST(ScreenLineShapeTest, TheFillMeshIsAFanAroundTheMeanAtItsDepth) {
    std::vector<Vector2> points;
    ScreenLine::MakeRoundedRect(points, {0, 0}, {100, 50}, 10.0f, 5);
    const Ref<Mesh> mesh = ScreenLine::MakeFillMesh(points, -3.0f);
    // Of the 25 points 24 form the ring; with the centre added as vertex 0 the mesh has 25
    // vertices again.
    const size_t ring = points.size() - 1;  // the closing point is not repeated
    ASSERT_EQ(mesh->vertexCount(), int(ring + 1));
    // The mean must leave out the closing point. Counting (90, 0) twice would move the centre to x
    // = (24 * 50 + 90) / 25 = 51.6.
    EXPECT_NEAR(mesh->vertices()[0].x, 50.0f, 1e-3f);
    EXPECT_NEAR(mesh->vertices()[0].y, 25.0f, 1e-3f);
    for (const Vector3& v : mesh->vertices()) EXPECT_EQ(v.z, -3.0f);
    const std::vector<int> triangles = mesh->triangles();
    // One triangle for each ring point: 24 triangles, 72 indices.
    ASSERT_EQ(triangles.size(), 3 * ring);
    // The last triangle runs from the last ring vertex back to ring vertex 1, around the centre at
    // index 0.
    EXPECT_EQ((std::vector<int>(triangles.end() - 3, triangles.end())), (std::vector<int>{0, int(ring), 1})) << "the fan closes";
    // Two points enclose no area; the result is then a mesh without vertices rather than a null
    // one.
    EXPECT_EQ(ScreenLine::MakeFillMesh({{0, 0}, {1, 1}}, 0.0f)->vertexCount(), 0);
}

// Puts an 800 by 600 canvas on a 1600 by 1200 screen, so lengths in canvas units double in screen
// pixels. Order rebuilds the draw list and RecordOf only reads the last one built, so a test calls
// Order before RecordOf.
class ScreenLineDrawTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Screen::SetSize(1600, 1200);
        canvas = test::FittedCanvas(Vector2(800, 600));  // scale 2
    }
    // A graphic stretched over its parent (the canvas by default).
    template <class T>
    Ref<T> Stretched(const char* name, const Ref<GameObject>& parent = nullptr) {
        Ref<GameObject> object = GameObject::Create(name);
        object->transform()->SetParent((parent ? parent : canvas->gameObject())->transform(), false);
        Ref<RectTransform> rect = object->AddComponent<RectTransform>();
        // Anchors on opposite corners with no size delta make the rect equal to its parent's.
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({1, 1});
        rect->SetSizeDelta({0, 0});
        // The RectTransform is already on the object, so it is returned instead of being added a
        // second time.
        if constexpr (std::is_same_v<T, RectTransform>) return rect;
        else return object->AddComponent<T>();
    }
    std::vector<const Graphic*> Order() {
        // Builds anew on each call, so changes made since the last call are seen.
        UIDrawList::Build();
        std::vector<const Graphic*> out;
        for (const UIDrawRecord& r : UIDrawList::records()) out.push_back(r.graphic);
        return out;
    }
    // Gives null for a graphic that was not drawn. The pointer leads into the current records, so
    // look it up again after another Build.
    const UIDrawRecord* RecordOf(const Graphic* g) {
        for (const UIDrawRecord& r : UIDrawList::records())
            if (r.graphic == g) return &r;
        return nullptr;
    }

    Ref<Canvas> canvas;
};

TEST_F(ScreenLineDrawTest, ALineDrawsAtItsOwnersPlaceBetweenTheOwnerAndLaterSiblings) {
    Ref<Image> owner = Stretched<Image>("Owner");
    Ref<Image> child = Stretched<Image>("Child", owner->gameObject());
    Ref<Image> later = Stretched<Image>("Later");
    // Created after Later, yet expected before it: the line's place follows from its owner, not
    // from the order of creation. It also comes after the owner's children.
    Ref<ScreenLine> line = ScreenLine::Create("Outline", owner->gameObject(), 3.0f, ScreenLine::Joins::Weld);
    ScreenLine::MakeRoundedRect(line->points, {10, 10}, {110, 60}, 10.0f, 5);
    line->Draw();
    EXPECT_EQ(Order(), (std::vector<const Graphic*>{owner.get(), child.get(), line.get(), later.get()}));
    EXPECT_FALSE(line->raycastTarget);

    // Clearing the flag takes the line out of the next build without destroying it or its points.
    line->active = false;
    EXPECT_EQ(Order(), (std::vector<const Graphic*>{owner.get(), child.get(), later.get()})) << "inactive: not drawn";
}

TEST_F(ScreenLineDrawTest, TheRecordHoldsTheDrawnPointsInScreenPixels) {
    Ref<GameObject> owner = Stretched<RectTransform>("Owner")->gameObject();
    Ref<ScreenLine> line = ScreenLine::Create("Outline", owner, 3.0f, ScreenLine::Joins::Weld);
    line->color = Color(1, 0, 0, 1);
    line->points = {{10, 20}, {110, 20}};
    line->Draw();
    // Draw fixes what is shown; editing the list afterwards must not reach the record.
    line->points.push_back({0, 0});  // not drawn until the next Draw
    // Called for the build alone; the returned order is not needed.
    Order();
    const UIDrawRecord* record = RecordOf(line.get());
    // Both pointers are checked with ASSERT because the lines below dereference them.
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->linePoints);
    EXPECT_EQ(*record->linePoints, (std::vector<Vector2>{{20, 40}, {220, 40}})) << "canvas scale 2";
    // The width given to Create is scaled like the points: 3 * 2 = 6.
    EXPECT_FLOAT_EQ(record->lineWidth, 6.0f);
    EXPECT_TRUE(record->lineWelded);
    EXPECT_EQ(record->color, Color(1, 0, 0, 1));
    EXPECT_EQ(record->texture, nullptr);
    // A second Draw takes over the point added above, which makes three.
    line->Draw();
    Order();
    EXPECT_EQ(RecordOf(line.get())->linePoints->size(), 3u);
}

}  // namespace
}  // namespace engine
