// Lane authoring: offset lane splines, point lists made from splines, junction point gathering and
// single-point graph keys.
#include <gtest/gtest.h>

#include <cmath>

#include "game/traffic/cars/LaneSplineTool.h"
#include "game/traffic/cars/SplinePointList.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "support/PlatformFixture.h"

namespace longhaul::cars {
namespace {

using engine::BezierControlPoint;
using engine::BezierSpline;

class LaneSplineToolTest : public engine::test::PlatformTest {
protected:
    // A straight road along +x through (0, 40, 100) with hand-set handles.
    Ref<BezierSpline> Road() {
        // The root stands away from the origin, so a lane built at the world origin would fail the
        // position check in the first test.
        Ref<BezierSpline> road = BezierSpline::Create("Road", Vector3(5, 1, 7));
        // Only the middle point has automatic handles. The mix makes it visible when a copy sets
        // the same flag on every point.
        for (float x : {0.0f, 40.0f, 100.0f})
            road->AddControlPoint({Vector3(x, 0, 0), Vector3(-4, 0, 0), Vector3(4, 0, 0), x == 40.0f});
        return road;
    }
};

TEST_F(LaneSplineToolTest, OffsetSplineStandsBesideTheSourceWithItsHandles) {
    Ref<BezierSpline> road = Road();
    // With a null target the tool makes a spline of its own; the next test passes an existing one
    // instead.
    Ref<BezierSpline> lane = LaneSplineTool::BuildOffsetSpline(*road, "Lane", nullptr, 3.5f);
    ASSERT_TRUE(lane);
    EXPECT_EQ(lane->gameObject()->name(), "Lane");
    EXPECT_FLOAT_EQ(lane->transform()->position().x, 5.0f) << "at the source's position";
    ASSERT_EQ(lane->ControlPointCount(), 3);
    Vector3 firstSide;
    for (int i = 0; i < 3; ++i) {
        const BezierControlPoint& from = road->GetControlPoint(i);
        const BezierControlPoint& to = lane->GetControlPoint(i);
        // Both splines have their roots at the same place, so the difference of local positions is
        // the sideways offset itself. The road runs along x, so an offset square to it has no x
        // part.
        const Vector3 side = to.localPosition - from.localPosition;
        EXPECT_NEAR(side.magnitude(), 3.5f, 1e-4f) << i;
        EXPECT_NEAR(side.x, 0.0f, 1e-4f) << "square to the road " << i;
        EXPECT_NEAR(side.y, 0.0f, 1e-4f) << "level " << i;
        if (i == 0) firstSide = side;
        // The length check alone would accept a point on the wrong side. Two parallel offsets of
        // 3.5 m give a dot product of 12.25, while one flipped to the other side gives -12.25.
        EXPECT_NEAR(Vector3::Dot(side, firstSide), 3.5f * 3.5f, 1e-3f) << "one side for every point";
        EXPECT_EQ(to.autoHandles, from.autoHandles) << i;
        EXPECT_FLOAT_EQ(to.handleIn.x, from.handleIn.x) << i;
        EXPECT_FLOAT_EQ(to.handleOut.x, from.handleOut.x) << i;
    }
    EXPECT_FALSE(lane->autoEndTangents);
    // The lane of a straight road is as long as the road, here 100 m. This would not hold on a
    // bend, where one side is shorter.
    EXPECT_NEAR(lane->GetLength(), road->GetLength(), 1e-2f);
}

TEST_F(LaneSplineToolTest, RunOntoALargerTargetDropsTheSurplusAndKeepsItOnASecondRun) {
    Ref<BezierSpline> road = Road();
    Ref<BezierSpline> target = BezierSpline::Create("Old", Vector3::zero);
    // The old points lie at 0 to 4000 m and the road ends at 100 m, so a point that kept its old
    // place stands out in x.
    for (int i = 0; i < 5; ++i) target->AddControlPoint({Vector3(float(i) * 1000, 0, 0), {}, {}, true});
    // The first run has to shrink five points to three. The second starts from a target that
    // already has three and must neither add nor remove any.
    for (int run = 0; run < 2; ++run) {
        Ref<BezierSpline> result = LaneSplineTool::BuildOffsetSpline(*road, "Lane", target, -2.0f);
        EXPECT_EQ(result, target) << run;
        ASSERT_EQ(target->ControlPointCount(), 3) << run;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(target->GetControlPoint(i).localPosition.x, road->GetControlPoint(i).localPosition.x)
                << "run " << run << " point " << i;
    }
    EXPECT_EQ(target->gameObject()->name(), "Lane");
}

TEST_F(LaneSplineToolTest, PointListTakesTheControlPointsAtTheirDistances) {
    Ref<BezierSpline> road = BezierSpline::Create("Road", Vector3(0, 0, 10));
    for (float x : {0.0f, 10.0f, 30.0f}) road->AddControlPoint({Vector3(x, 0, 0), {}, {}, true});
    const SplinePointList list(road.get());
    ASSERT_EQ(list.points.size(), 3u);
    const float distances[] = {0, 10, 30};
    // Fractions go by the index of the point, not by distance: the middle one of three has 0.5,
    // although its 10 m are only a third of the 30 m.
    const float fractions[] = {0, 0.5f, 1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(list.points[i].distance, distances[i], 1e-3f) << i;
        EXPECT_FLOAT_EQ(list.points[i].fraction, fractions[i]) << i;
        // The points have a local z of 0 and the root stands at z = 10, so 10 can only come from
        // world space.
        EXPECT_FLOAT_EQ(list.points[i].position.z, 10.0f) << "world positions";
    }

    // Two control points in one place make a spline that has points but no length. It gives an
    // empty list, just as a null spline does.
    Ref<BezierSpline> dot = BezierSpline::Create("Dot", Vector3::zero);
    dot->AddControlPoint({Vector3(1, 0, 1), {}, {}, true});
    dot->AddControlPoint({Vector3(1, 0, 1), {}, {}, true});
    EXPECT_TRUE(SplinePointList(dot.get()).points.empty()) << "length 0";
    EXPECT_TRUE(SplinePointList(nullptr).points.empty());
}

TEST_F(LaneSplineToolTest, GathererSortsSplineEndsNearTheJunction) {
    Ref<GameObject> junction = GameObject::Create("Junction");
    const auto spline = [&](Vector3 a, Vector3 b) {
        Ref<BezierSpline> s = BezierSpline::Create("S", Vector3::zero);
        s->transform()->SetParent(junction->transform());
        s->AddControlPoint({a, {}, {}, true});
        s->AddControlPoint({b, {}, {}, true});
    };
    spline(Vector3(-100, 0, 0), Vector3(-10, 0, 0));   // ends at the junction
    spline(Vector3(10, 0, 0), Vector3(100, 0, 0));     // starts there
    // This start lies about 0.71 m from (10, 0, 0). The spline made first keeps its place, which
    // is why the outgoing point is expected at x = 10 and not 10.5.
    spline(Vector3(10.5f, 0, 0.5f), Vector3(90, 0, 9));  // starts within 1 m of the last: dropped
    // The radius is left at its default, which takes in points 10 m away and leaves out this one
    // at 30 m.
    spline(Vector3(0, 0, 30), Vector3(0, 0, 200));     // starts outside the radius
    Ref<JunctionPointGatherer> gatherer = GameObject::Create("Gatherer")->AddComponent<JunctionPointGatherer>();
    gatherer->transform()->SetParent(junction->transform());
    gatherer->Gather();
    ASSERT_EQ(gatherer->incoming.size(), 1u);
    ASSERT_EQ(gatherer->outgoing.size(), 1u);
    EXPECT_FLOAT_EQ(gatherer->incoming[0].position.x, -10.0f);
    EXPECT_FLOAT_EQ(gatherer->outgoing[0].position.x, 10.0f);
    EXPECT_FLOAT_EQ(gatherer->outgoing[0].gathererPosition.x, 0.0f);

    // The numbers are indices into the outgoing list. It holds one point, so 0 gives a line and 7
    // is skipped. The points lie at y = 0 and the line starts 5 m above them.
    gatherer->incoming[0].connected = {0, 7};
    const auto lines = gatherer->GizmoLines();
    ASSERT_EQ(lines.size(), 1u) << "an index outside the list draws nothing";
    EXPECT_FLOAT_EQ(lines[0].first.y, 5.0f);
    EXPECT_FLOAT_EQ(lines[0].second.x, 10.0f);
}

TEST_F(LaneSplineToolTest, GraphNodeKeysRoundHalvesToEven) {
    struct Case {
        Vector3 position;
        const char* key;
    };
    // A key is the rounded x followed by the rounded z, with no separator and without y. Halves go
    // to the even neighbour: 12.5 gives 12, 2.5 gives 2 and -3.5 gives -4. Keys are not unique,
    // since (1, 5, 23) and (12, 0, 3) both give "123". A small negative such as -0.4 gives "0"
    // without a sign.
    const Case cases[] = {
        {{12.5f, 0, -3.5f}, "12-4"}, {{1, 5, 23}, "123"},       {{12, 0, 3}, "123"},
        {{0.5f, 0, -0.4f}, "00"},    {{1.5f, 0, 2.5f}, "22"},   {{-2.6f, 0, 1001.49f}, "-31001"},
    };
    Ref<SinglePointGraphNode> node = GameObject::Create("Node")->AddComponent<SinglePointGraphNode>();
    for (const Case& c : cases) {
        node->transform()->SetPosition(c.position);
        EXPECT_EQ(node->GetKey(), c.key);
        EXPECT_EQ(PointKey(c.position), c.key);
    }
    // Collecting replaces what the list held before. The node still stands where the last case put
    // it, hence the z of 1001.49.
    node->pointPositions = {Vector3(1, 1, 1), Vector3(2, 2, 2)};
    node->CollectPointPositions();
    ASSERT_EQ(node->pointPositions.size(), 1u);
    EXPECT_FLOAT_EQ(node->pointPositions[0].z, 1001.49f);
}

}  // namespace
}  // namespace longhaul::cars
