/*
 * Covers the data that LOD groups, lines, animators and sprite renderers hold and the bounds
 * derived from it. The tests set values, read them back and compare the boxes with ones worked out
 * by hand from the transforms. Bad input is expected to log an error and leave the earlier state
 * in place.
 */
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Animator.h"
#include "platform/render/LODGroup.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class RenderRecordsTest : public test::PlatformTest {
protected:
    // A renderer drawing a unit cube's bounds centred at `position`.
    static Ref<Renderer> Block(const Vector3& position, const Ref<Transform>& parent) {
        Ref<GameObject> go = GameObject::Create("Block");
        // The world position is set after the parenting, so the block ends up at the given point
        // wherever the parent stands.
        go->transform()->SetParent(parent, false);
        go->transform()->SetPosition(position);
        Ref<Mesh> mesh = Object::Create<Mesh>();
        mesh->SetVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}});
        mesh->RecalculateBounds();
        go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
        return go->AddComponent<MeshRenderer>();
    }
};

TEST_F(RenderRecordsTest, LevelsOfDetailKeepFallingHeightsAndTheirBounds) {
    Ref<GameObject> truck = GameObject::Create("Truck");
    truck->transform()->SetPosition({10, 0, 0});
    Ref<LODGroup> group = truck->AddComponent<LODGroup>();
    Ref<Renderer> near = Block({10, 0, 0}, truck->transform());
    Ref<Renderer> far = Block({14, 0, 0}, truck->transform());
    // Levels are given from the largest screen height to the smallest.
    group->SetLODs({LOD(0.1f, {near}), LOD(0.004f, {far})});
    ASSERT_EQ(group->lodCount(), 2);
    EXPECT_FLOAT_EQ(group->GetLODs()[1].screenRelativeTransitionHeight, 0.004f);
    EXPECT_EQ(group->GetLODs()[1].renderers[0], far);

    group->RecalculateBounds();
    // The blocks stand at world x 10 and 14, so their common centre is 12, which is 2 from the
    // truck at 10.
    EXPECT_NEAR(group->localReferencePoint.x, 2.0f, 1e-5f) << "centre of both blocks, in the group's space";
    // The unit blocks reach from x 9.5 to 14.5, so the box is 5 long on x and 1 on the other axes.
    EXPECT_NEAR(group->size, 5.0f, 1e-5f) << "largest side of the box around both";

    // Three ways to be refused: heights that rise, a height above 1, and two equal heights. The
    // order has to fall strictly.
    for (const std::vector<LOD>& bad : {std::vector<LOD>{LOD(0.1f, {}), LOD(0.2f, {})},
                                        std::vector<LOD>{LOD(1.5f, {})}, std::vector<LOD>{LOD(0.1f, {}), LOD(0.1f, {})}}) {
        group->SetLODs(bad);
    }
    EXPECT_EQ(CountLog(LogType::Error, "LODGroup.SetLODs"), 3);
    EXPECT_EQ(group->lodCount(), 2) << "refused levels leave the old ones";
}

TEST_F(RenderRecordsTest, ALineKeepsItsPointsWidthsAndSpace) {
    Ref<GameObject> wheel = GameObject::Create("Wheel");
    wheel->transform()->SetPosition({0, 1, 0});
    wheel->transform()->SetLocalScale({2, 2, 2});
    Ref<LineRenderer> line = wheel->AddComponent<LineRenderer>();
    line->startWidth = 0.01f;
    line->endWidth = 0.1f;
    line->useWorldSpace = false;
    line->SetPositionCount(2);
    line->SetPosition(1, {0, 3, 0});
    EXPECT_EQ(line->GetPosition(0), Vector3::zero);
    EXPECT_EQ(line->GetPosition(1), Vector3(0, 3, 0));
    // With two points the valid indices are 0 and 1. This write and the read at -1 each log one
    // error; the write changes nothing, and the read returns zero.
    line->SetPosition(2, {1, 1, 1});
    EXPECT_EQ(line->GetPosition(-1), Vector3::zero);
    EXPECT_EQ(CountLog(LogType::Error, "outside the 2 points"), 2);

    Bounds box = line->bounds();
    // The transform doubles and adds 1, taking local heights 0 and 3 to 1 and 7. The box then
    // grows by half of the larger width, 0.1 / 2, which the scale of 2 does not enlarge.
    EXPECT_NEAR(box.min().y, 1.0f - 0.05f, 1e-5f);
    EXPECT_NEAR(box.max().y, 7.0f + 0.05f, 1e-5f) << "local points go through the transform";
    line->useWorldSpace = true;
    box = line->bounds();
    // In world space the points are used as they are, so the top is 3 + 0.05.
    EXPECT_NEAR(box.max().y, 3.05f, 1e-5f);
    line->SetPositions({});
    EXPECT_EQ(line->positionCount(), 0);
    // With no points the box has no size, not even the padding for the width.
    EXPECT_EQ(line->bounds().size(), Vector3::zero);
}

TEST_F(RenderRecordsTest, AnAnimatorKeepsItsBooleanParameters) {
    Ref<Animator> animator = GameObject::Create("Cabin")->AddComponent<Animator>();
    // A parameter that was never set reads as false, the same as one set to false.
    EXPECT_FALSE(animator->GetBool("open")) << "never set";
    animator->SetBool("open", true);
    animator->SetBool("lit", false);
    EXPECT_TRUE(animator->GetBool("open"));
    EXPECT_FALSE(animator->GetBool("lit"));
    animator->SetBool("open", false);
    EXPECT_FALSE(animator->GetBool("open"));
}

TEST_F(RenderRecordsTest, ASpriteRendererCopyShowsTheSameSprite) {
    auto image = Object::Create<Texture2D>(4, 2, TextureFormat::RGBA32, false);
    Ref<Sprite> sprite = Sprite::Create(image, Rect(0, 0, 4, 2), {0.5f, 0.5f});
    Ref<GameObject> plate = GameObject::Create("Plate");
    plate->AddComponent<SpriteRenderer>()->sprite = sprite;
    Ref<GameObject> copy = Object::Instantiate(plate);
    ASSERT_TRUE(copy->GetComponent<SpriteRenderer>());
    EXPECT_EQ(copy->GetComponent<SpriteRenderer>()->sprite, sprite);
    // Clearing the original after the copy was made shows that the two components do not share the
    // member. The sprite itself is shared, not duplicated.
    plate->GetComponent<SpriteRenderer>()->sprite = nullptr;
    EXPECT_EQ(copy->GetComponent<SpriteRenderer>()->sprite, sprite) << "the copy holds its own reference";
}

}  // namespace
}  // namespace engine
