/*
 * Checks the five downward rays cast from a vehicle's body, one from the centre and four from the
 * corners, and the probe that reports what touches its position. Build fills the ray origins and
 * hits, and the draw methods then make their lines from these, so each outline test casts first.
 * Colliders are placed through a helper that also runs a frame. Drawn lines collect in one shared
 * list, which has to be cleared before they are counted.
 */
#include <gtest/gtest.h>

#include "game/traffic/SensorProbes.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collider.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

constexpr int kRoadLayer = 8;

// A 2 x 2 x 4 box at the origin; rays start 0.5 m above its top and drop 3 m over empty space.
class SensorProbesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The sensor's layer is known by name, so the name is tied to layer 8 before the first
        // cast; the mask then comes out as 1 << 8.
        LayerMask::SetLayerName(kRoadLayer, std::string(VehicleSensorRays::kLayerName));
        body = GameObject::Create("Body");
        body->transform()->SetLocalScale({2, 2, 4});
    }

    Ref<Collider> AddGround(const Vector3& position, const Vector3& size, bool trigger, int layer = kRoadLayer) {
        Ref<GameObject> object = GameObject::Create(trigger ? "Trigger" : "Ground");
        object->SetLayer(layer);
        object->transform()->SetPosition(position);
        auto box = object->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        // The frame runs only once position, size and trigger flag are all set, so a cast that
        // follows meets the finished collider.
        Frames(1);
        return box;
    }

    void Cast() { rays.Build(*body->transform(), 0.5f, 20.0f, 1.0f, 1.0f, 1.5f); }

    Ref<GameObject> body;
    VehicleSensorRays rays;
};

TEST_F(SensorProbesTest, OverEmptySpaceEveryHitIsTheOriginMovedByTheDrop) {
    body->transform()->SetPosition({10, 5, -3});
    Cast();
    // centre 1.5 m above the pivot, corners 1 m to the sides and 2 m ahead and behind
    const Vector3 centre(10, 6.5f, -3);
    // Index 0 is the centre; the corners follow clockwise seen from above, starting ahead on the
    // right. The outlines rely on this order.
    const Vector3 expected[] = {centre, centre + Vector3(1, 0, 2), centre + Vector3(1, 0, -2),
                                centre + Vector3(-1, 0, -2), centre + Vector3(-1, 0, 2)};
    const Vector3 drop(0, -3, 0);
    for (int i = 0; i < VehicleSensorRays::kRayCount; ++i) {
        EXPECT_LT(Vector3::Distance(rays.rayOrigins[i], expected[i]), 1e-4f) << i;
        // A ray that meets nothing still yields a point: the centre ray starts at y = 6.5 and
        // reports 3.5.
        EXPECT_LT(Vector3::Distance(rays.rayHits[i], expected[i] + drop), 1e-4f) << i;
    }
    EXPECT_EQ(rays.layerMask, 1 << kRoadLayer);
    EXPECT_GE(engine::Debug::drawnLines().size(), 5u);
}

TEST_F(SensorProbesTest, TakesTheNearestSolidHitAndSkipsTriggersAndOtherLayers) {
    // A trigger slab under corner 1 at y = -1, solid ground at y = -3 everywhere, and a solid
    // slab on another layer at y = -2.
    AddGround({1, -1, 2}, {0.5f, 0.2f, 0.5f}, true);
    AddGround({1, -2, 2}, {0.5f, 0.2f, 0.5f}, false, 0);
    // The slab's top is at -3.1 + 0.1 = -3.0, which is 4.5 m below the ray origins at y = 1.5. A
    // miss would report -1.5, so a real hit cannot be confused with the 3 m drop.
    AddGround({0, -3.1f, 0}, {20, 0.2f, 20}, false);
    Cast();
    for (int i = 0; i < VehicleSensorRays::kRayCount; ++i) {
        EXPECT_NEAR(rays.rayHits[i].y, -3.0f, 1e-3f) << i;
        EXPECT_NEAR(rays.rayHits[i].x, rays.rayOrigins[i].x, 1e-4f) << i;
    }
    EXPECT_EQ(CountLog(LogType::Log, "hit Ground"), 5);
    EXPECT_EQ(CountLog(LogType::Log, "hit Trigger"), 0);
}

TEST_F(SensorProbesTest, OutlinesDrawTheirLinesThroughTheHits) {
    Cast();
    struct Case {
        void (VehicleSensorRays::*draw)() const;
        size_t lines;
    };
    for (const Case& c : {Case{&VehicleSensorRays::DrawOutline, 4}, Case{&VehicleSensorRays::DrawDiagonals, 2},
                          Case{&VehicleSensorRays::DrawOpenOutline, 3}, Case{&VehicleSensorRays::DrawSides, 3},
                          Case{&VehicleSensorRays::DrawGizmos, 10 * 12}}) {
        // Also removes the lines that the cast itself drew.
        engine::Debug::ClearDrawnLines();
        (rays.*c.draw)();
        EXPECT_EQ(engine::Debug::drawnLines().size(), c.lines);
    }
    engine::Debug::ClearDrawnLines();
    rays.DrawOutline();
    const auto lines = engine::Debug::drawnLines();
    // Starting and ending at corner 1 shows that the outline is closed.
    EXPECT_EQ(lines.front().start, rays.rayHits[1]);
    EXPECT_EQ(lines.back().end, rays.rayHits[1]);
}

TEST_F(SensorProbesTest, FreeSpaceProbeReportsWhatTouchesItsPosition) {
    auto probe = GameObject::Create("Probe")->AddComponent<FreeSpaceProbe>();
    probe->transform()->SetPosition({50, 0, 0});
    Frames(1);
    EXPECT_TRUE(probe->touching.empty());
    EXPECT_FALSE(probe->blocked);

    // Layer 0 instead of the road layer: unlike the rays, the probe also notices colliders there.
    Ref<Collider> box = AddGround({50, 0, 0}, {1, 1, 1}, false, 0);
    Frames(1);
    ASSERT_EQ(probe->touching.size(), 1u);
    EXPECT_EQ(probe->touching[0], box);
    EXPECT_TRUE(probe->blocked);
}

}  // namespace
}  // namespace longhaul
