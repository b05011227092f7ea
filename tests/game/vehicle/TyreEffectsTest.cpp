#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/vehicle/TyreMarks.h"
#include "game/vehicle/TyreParticleEmitter.h"
#include "platform/assets/Mesh.h"
#include "platform/math/Random.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

class TyreMarksTest : public engine::test::PlatformTest {
protected:
    Ref<TyreMarks> Marks(int maxMarks) {
        auto go = GameObject::Create("Marks");
        go->transform()->SetPosition(Vector3(5, 5, 5));
        auto marks = go->AddComponent<TyreMarks>();
        marks->maxMarks = maxMarks;
        marks->groundOffset = 0.0f;
        Frames(1);  // Start builds the mesh
        return marks;
    }
    // A strip along +z, one segment every metre.
    static int Strip(TyreMarks& marks, int previous, int count, float z0 = 0.0f) {
        for (int i = 0; i < count; ++i) previous = marks.AddMark(previous, Vector3(0, 0, z0 + float(i)), Vector3::up, 1, 1, 0.4f);
        return previous;
    }
};

TEST_F(TyreMarksTest, BuildsAWorldMeshOfAtLeastTenQuads) {
    auto marks = Marks(5);
    EXPECT_EQ(marks->maxMarks, 10);
    EXPECT_EQ(marks->segments().size(), 20u);
    EXPECT_EQ(marks->transform()->position(), Vector3::zero);
    auto filter = marks->GetComponent<MeshFilter>();
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->sharedMesh(), marks->mesh());
    EXPECT_EQ(marks->GetComponent<MeshRenderer>()->shadowCastingMode, ShadowCastingMode::Off);
    EXPECT_EQ(marks->mesh()->vertexCount(), 40);
    const std::vector<int> tri = marks->mesh()->triangles();
    ASSERT_EQ(tri.size(), 60u);
    const int second[6] = {4, 6, 5, 6, 7, 5};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(tri[size_t(6 + i)], second[i]);
    EXPECT_FLOAT_EQ(marks->mesh()->uv()[6].y, 0.95f);
}

TEST_F(TyreMarksTest, StripsOfSegments) {
    auto marks = Marks(10);
    const int first = marks->AddMark(-1, Vector3::zero, Vector3::up, 1, 1, 0.4f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(marks->quadCount(), 0);  // the first segment of a strip makes no quad
    EXPECT_EQ(marks->AddMark(first, Vector3(0, 0, 0.05f), Vector3::up, 1, 1, 0.4f), first);  // too close
    const int second = marks->AddMark(first, Vector3(0, 0, 1), Vector3::up, 1, 1, 0.4f);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(marks->quadCount(), 1);
    // The first segment takes the second's tangent and width: edges 0.2 m to either side.
    const TyreMarkSegment& a = marks->segments()[0];
    const TyreMarkSegment& b = marks->segments()[1];
    EXPECT_EQ(a.tangent, b.tangent);
    EXPECT_NEAR(Vector3::Distance(a.left, a.right), 0.4f, 1e-5f);
    EXPECT_NEAR(std::fabs(b.tangent.x), 1.0f, 1e-5f);
    Frames(1);
    const auto& v = marks->mesh()->vertices();
    EXPECT_EQ(v[0], a.left);
    EXPECT_EQ(v[3], b.right);
    EXPECT_EQ(v[39], v[0]);  // the unwritten quads collapse onto the first point
    // Intensity 0 adds nothing and breaks the strip.
    EXPECT_EQ(marks->AddMark(second, Vector3(0, 0, 2), Vector3::up, 0, 1, 0.4f), -1);
    marks->markMode = 2;
    EXPECT_EQ(marks->AddMark(second, Vector3(0, 0, 2), Vector3::up, 1, 1, 0.4f), -1);
}

TEST_F(TyreMarksTest, AStalePreviousIndexStartsANewStrip) {
    auto marks = Marks(10);
    const int kept = Strip(*marks, -1, 1);
    Strip(*marks, -1, 20, 100.0f);  // 2 x maxMarks new segments overwrite the ring
    const int quads = marks->quadCount();
    const int next = marks->AddMark(kept, Vector3(0, 0, 1), Vector3::up, 1, 1, 0.4f);
    EXPECT_GE(next, 0);
    EXPECT_EQ(marks->quadCount(), quads);
    // Strips keep joining on later passes of the ring.
    int last = Strip(*marks, -1, 50, 200.0f);
    EXPECT_EQ(marks->quadCount(), quads + 49);
    EXPECT_GT(last, 40);
}

TEST_F(TyreMarksTest, FadeAndUploads) {
    auto marks = Marks(10);
    Strip(*marks, -1, 4);  // 3 quads: at most maxMarks - n = 5 quads have no fade
    Frames(1);
    EXPECT_EQ(marks->uploads(), 1);
    Frames(2);
    EXPECT_EQ(marks->uploads(), 1);  // nothing changed
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(marks->colours()[size_t(k) * 4].a, 1.0f) << k;
    // A full ring: the oldest 5 quads fade in over steps 0..4.
    Strip(*marks, -1, 30, 50.0f);
    Frames(1);
    EXPECT_EQ(marks->uploads(), 2);
    const int oldest = marks->quadCount() % 10;
    for (int i = 0; i < 10; ++i) {
        const size_t v = size_t((oldest + i) % 10) * 4;
        const float start = i < 5 ? float(i) / 5.0f : 1.0f;
        const float end = i < 5 ? 0.2f + float(i) / 5.0f : 1.0f;
        EXPECT_NEAR(marks->colours()[v].a, start, 1e-5f) << i;
        EXPECT_NEAR(marks->colours()[v + 2].a, end, 1e-5f) << i;
    }
    marks->Clear();
    EXPECT_EQ(marks->quadCount(), 0);
    EXPECT_EQ(marks->mesh()->vertices()[5], Vector3::zero);
}

class TyreParticlesTest : public engine::test::PlatformTest {
protected:
    Ref<TyreParticleEmitter> Emitter() {
        auto go = GameObject::Create("Smoke");
        go->AddComponent<ParticleSystem>();
        auto e = go->AddComponent<TyreParticleEmitter>();
        Seconds(2.0);  // past times stay positive
        return e;
    }
};

TEST_F(TyreParticlesTest, CountsLifetimesAndNothing) {
    auto e = Emitter();
    auto ps = e->GetComponent<ParticleSystem>();
    EXPECT_FALSE(ps->isPlaying());
    const float now = Time::time();
    struct Case {
        float elapsed;
        int count;
    };
    for (const Case& c : {Case{0.05f, 0}, Case{0.1f, 1}, Case{0.35f, 3}, Case{1.0f, 10}}) {
        ps->Clear();
        const float back = e->Emit(Vector3::zero, Vector3(0, 0, 10), Vector3::zero, 0.5f, 1.0f, now - c.elapsed);
        EXPECT_EQ(ps->particleCount(), c.count) << c.elapsed;
        EXPECT_FLOAT_EQ(back, c.count == 0 ? now - c.elapsed : now) << c.elapsed;
    }
    // Lifetimes: amount (0.5 x 1 x 7) x 0.6..1.4; velocity 0.9 of the first.
    for (const Particle& p : ps->particles()) {
        EXPECT_GE(p.startLifetime, 3.5f * 0.6f - 1e-4f);
        EXPECT_LE(p.startLifetime, 3.5f * 1.4f + 1e-4f);
        EXPECT_NEAR(p.velocity.z, 9.0f, 1e-5f);
    }
    ps->Clear();
    EXPECT_EQ(e->Emit(Vector3::zero, Vector3::zero, Vector3::zero, 0.0f, 1.0f, now - 1.0f), -1.0f);
    e->markMode = 1;  // speed factor of a standing wheel: 0
    EXPECT_EQ(e->Emit(Vector3::zero, Vector3::zero, Vector3::zero, 1.0f, 1.0f, now - 1.0f), -1.0f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_GT(e->Emit(Vector3::zero, Vector3(0, 0, 8), Vector3::zero, 1.0f, 1.0f, -1.0f), 0.0f);
    EXPECT_EQ(ps->particleCount(), 1);  // a negative time starts now: one particle's worth
}

// Each smoke particle carries its own turn and seed from the draws, so the puffs do not all face
// one way; the draws of a seeded run repeat.
TEST_F(TyreParticlesTest, EachParticleCarriesItsRotationAndSeed) {
    auto e = Emitter();
    auto ps = e->GetComponent<ParticleSystem>();
    const auto run = [&] {
        Random::InitState(7);
        ps->Clear();
        e->Emit(Vector3::zero, Vector3(0, 0, 10), Vector3::zero, 0.5f, 1.0f, Time::time() - 1.0f);
        std::vector<std::pair<float, std::uint32_t>> out;
        for (const Particle& p : ps->particles()) out.emplace_back(p.rotation, p.randomSeed);
        return out;
    };
    const auto first = run();
    ASSERT_EQ(first.size(), 10u);
    bool turned = false, seeded = false;
    for (const auto& [rotation, seed] : first) {
        EXPECT_GE(rotation, 0.0f);
        EXPECT_LE(rotation, 360.0f);
        EXPECT_LT(seed, 20000u);
        turned = turned || rotation != first.front().first;
        seeded = seeded || seed != first.front().second;
    }
    EXPECT_TRUE(turned);
    EXPECT_TRUE(seeded);
    EXPECT_EQ(run(), first);

    // The system's own emission and an emission that sets neither keep 0.
    ps->Clear();
    ps->Emit(1);
    EXPECT_EQ(ps->particles()[0].rotation, 0.0f);
    EXPECT_EQ(ps->particles()[0].randomSeed, 0u);
}

}  // namespace
}  // namespace longhaul::test
