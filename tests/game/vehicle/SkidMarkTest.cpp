// Tyre traces: the skid-mark ring and its mesh, and the wheel effects' impact rule and quads.
#include <gtest/gtest.h>

#include "game/vehicle/SkidMarkMesh.h"
#include "game/vehicle/VehicleChassis.h"
#include "platform/render/MeshFilter.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

// Both components sit on one object, so the mesh that marks builds can be read back through
// filter.
class SkidMarkTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        Ref<GameObject> object = GameObject::Create("SkidMarks");
        filter = object->AddComponent<MeshFilter>();
        marks = object->AddComponent<SkidMarkMesh>();
    }

    // The ring is turned into a mesh before counting, so the result covers sections added since
    // the last build. A segment is a quad of four vertices, and a missing shared mesh counts as 0.
    int Segments() {
        marks->RebuildMesh();
        return filter->sharedMesh() ? filter->sharedMesh()->vertexCount() / 4 : 0;
    }

    Ref<MeshFilter> filter;
    Ref<SkidMarkMesh> marks;
};

TEST_F(SkidMarkTest, ATraceStartsWithAQuadOfNoLength) {
    const Vector3 up = Vector3::up;
    // Passing -1 as the last index starts a new trace. The returned index is handed to the next
    // call to link the two sections.
    int last = marks->AddSection(Vector3(0, 0, 0), up, 0.5f, -1);
    EXPECT_EQ(Segments(), 0);
    last = marks->AddSection(Vector3(0, 0, 1), up, 0.5f, last);
    ASSERT_EQ(Segments(), 1);
    const auto& v = filter->sharedMesh()->vertices();
    EXPECT_LT(Vector3::Distance(v[0], v[2]), 1e-5f) << "the first quad has no length";
    marks->AddSection(Vector3(0, 0, 2), up, 0.5f, last);
    ASSERT_EQ(Segments(), 2);
    const auto& w = filter->sharedMesh()->vertices();
    // The second quad uses vertices 4 to 7. From 4 to 6 runs along the trace, where sections lie 1
    // apart, and from 6 to 7 runs across the strip.
    EXPECT_NEAR(Vector3::Distance(w[4], w[6]), 1.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(w[6], w[7]), marks->stripWidth, 1e-4f);
}

TEST_F(SkidMarkTest, IntensityIsCappedAndNothingIsAddedAtZero) {
    struct Case {
        float intensity;
        int index;
        float stored;
    };
    // The order of the rows matters. The first stores 2.0 as 1.0 in slot 0, and the two rejected
    // ones must leave that slot alone, so 1.0 is expected again.
    for (const Case& c : {Case{2.0f, 0, 1.0f}, Case{0.0f, -1, 1.0f}, Case{-1.0f, -1, 1.0f}}) {
        EXPECT_EQ(marks->AddSection(Vector3(), Vector3::up, c.intensity, -1), c.index) << c.intensity;
        EXPECT_FLOAT_EQ(marks->sections[0].intensity, c.stored);
    }
    EXPECT_EQ(marks->addedCount, 1);
}

TEST_F(SkidMarkTest, SegmentsWhosePredecessorWasOverwrittenAreDropped) {
    int last = -1;
    for (int i = 0; i < 3; ++i) last = marks->AddSection(Vector3(0, 0, float(i)), Vector3::up, 1.0f, last);
    // Three linked sections make two segments, since the first has no predecessor.
    EXPECT_EQ(Segments(), 2);
    // A second trace of 1024 sections overwrites the whole ring.
    last = -1;
    for (int i = 0; i < 1024; ++i) last = marks->AddSection(Vector3(5, 0, float(i)), Vector3::up, 1.0f, last);
    // With the three earlier sections, 1027 have gone into 1024 slots, so the writes have wrapped
    // round. 1024 held sections less the two named below leave 1022.
    EXPECT_EQ(Segments(), 1022) << "the new trace's first section and the one continuing a lost slot make none";
}

TEST_F(SkidMarkTest, TheSpawnEventRecreatesTheRingAndRegistersTheMesh) {
    marks->AddSection(Vector3(), Vector3::up, 1.0f, -1);
    Ref<GameObject> truck = GameObject::Create("Truck");
    Ref<VehicleChassis> chassis = truck->AddComponent<VehicleChassis>();
    manager->playerTruck = truck->AddComponent<PlayerTruckController>();
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    EXPECT_EQ(chassis->skidMarkMesh, marks);
    // One section was added before the event, so a count of 0 and a cleared slot 0 show that the
    // old trace is gone.
    EXPECT_EQ(marks->addedCount, 0);
    EXPECT_EQ(marks->sections.size(), 1024u);
    EXPECT_FLOAT_EQ(marks->sections[0].intensity, 0.0f);
}

TEST_F(SkidMarkTest, ALoadDropInTheImpactRangeSetsStrengthAndVolume) {
    Ref<WheelEffects> effects = GameObject::Create("Wheel")->AddComponent<WheelEffects>();
    struct Case {
        float drop;
        bool triggered;
        float strength, volume;
    };
    // 4000 itself does not trigger. 11000 is halfway from 4000 to 18000 and gives strength 0.5,
    // but the volume there is 0.4 and not half of the 0.6 reached at 18000.
    for (const Case& c : {Case{4000.0f, false, 0.0f, 0.0f}, Case{11000.0f, true, 0.5f, 0.4f}, Case{18000.0f, true, 1.0f, 0.6f}}) {
        effects->UpdateImpact(c.drop);
        EXPECT_EQ(effects->impactTriggered, c.triggered) << c.drop;
        // The zeros of the untriggered row are not compared.
        if (c.triggered) {
            EXPECT_FLOAT_EQ(effects->impactStrength, c.strength) << c.drop;
            EXPECT_FLOAT_EQ(effects->impactVolume, c.volume) << c.drop;
        }
    }
}

TEST_F(SkidMarkTest, AMinuteOfSlidingKeepsTheLiveQuadsBounded) {
    Ref<WheelEffects> effects = GameObject::Create("Wheel")->AddComponent<WheelEffects>();
    // The 3000 quads are laid with no frame in between, so the limit has to hold without help from
    // their lifetime.
    for (int i = 0; i < 60 * 50; ++i) effects->LayQuad();
    Frames(1);
    EXPECT_LE(effects->LiveQuads(), WheelEffects::kMaxQuads);
    int quads = 0;
    // Counting scene objects by name as well catches quads that LiveQuads() no longer counts but
    // that still exist.
    for (const Ref<MeshFilter>& f : Object::FindObjectsOfType<MeshFilter>()) quads += f->gameObject()->name() == "SkidQuad";
    EXPECT_LE(quads, WheelEffects::kMaxQuads);
    // They also run out on their own.
    Frames(int(WheelEffects::kQuadLifetime * 30.0f) + 2);
    EXPECT_EQ(effects->LiveQuads(), 0);
}

}  // namespace
}  // namespace longhaul::test
