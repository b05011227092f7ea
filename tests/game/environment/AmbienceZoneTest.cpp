/*
 * Checks the zones that weigh a point on the ground, the registry that lists them, and the feeders
 * that pass zone records and points on to a material. The static weight queries go through the
 * registry's lists, add up the weights of zones with the same index and divide by the total. A
 * zone looks for the registry when it becomes active, so the registry has to exist first, which
 * the fixture sees to. The queries return a pointer to a shared buffer, so each call overwrites
 * the values of the one before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "game/environment/AmbienceZone.h"
#include "game/environment/ZoneBufferFeeder.h"
#include "platform/assets/Material.h"
#include "platform/io/Application.h"
#include "platform/render/MeshRenderer.h"
#include "platform/time/PlayerLoop.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

class AmbienceZoneTest : public GameTest {
protected:
    void SetUp() override {
        // The base fixture has to be ready before the test creates objects of its own, and the
        // registry has to be there before a test makes its first zone.
        GameTest::SetUp();
        registry = GameObject::Create("Zones")->AddComponent<AmbienceZoneRegistry>();
    }

    // Builds the zone on an inactive object and activates it last, so that index, kind and size
    // are already set when the zone first becomes active. Activating it earlier would let it start
    // out with default values.
    static Ref<AmbienceZone> MakeZone(int index, Vector3 position, bool audio = true, Vector2 size = {100.0f, 50.0f}) {
        Ref<GameObject> object = GameObject::Create("Zone");
        object->transform()->SetPosition(position);
        object->SetActive(false);
        Ref<AmbienceZone> zone = object->AddComponent<AmbienceZone>();
        zone->index = index;
        zone->isAudioZone = audio;
        zone->size = size;
        object->SetActive(true);
        return zone;
    }

    Ref<AmbienceZoneRegistry> registry;
};

// A zone of radii 100 along its right and 50 along its forward.
TEST_F(AmbienceZoneTest, AZoneWeighsAPointWithAGaussianOfItsScaledExtents) {
    Ref<AmbienceZone> zone = MakeZone(0, Vector3(10.0f, 0.0f, 20.0f));
    struct Case {
        float alongRight;  // in extents
        float alongForward;
        float weight;
    };
    // With the distance d counted in extents the weight is exp(-d * d / 2), so one extent gives
    // exp(-0.5) = 0.60653 on either axis and in either direction. At 3.71 it is still 0.00103, but
    // at 3.72 the formula would give 0.00099 and the zone returns zero, so the reach is cut off
    // between the two.
    const Case cases[] = {{0.0f, 0.0f, 1.0f},     {1.0f, 0.0f, 0.60653f}, {3.71f, 0.0f, 0.00103f},
                          {3.72f, 0.0f, 0.0f},     {0.0f, 1.0f, 0.60653f}, {-1.0f, 0.0f, 0.60653f}};
    for (const Case& c : cases)
        EXPECT_NEAR(zone->GetWeight(10.0f + c.alongRight * 100.0f, 20.0f + c.alongForward * 50.0f), c.weight, 1e-5f)
            << c.alongRight << " " << c.alongForward;
    zone->transform()->SetLocalScale(Vector3(2.0f, 1.0f, 1.0f));
    // The point at x = 210 lies 200 from the centre at 10, which is exactly one extent once the
    // 100 is scaled by 2.
    EXPECT_NEAR(zone->GetWeight(210.0f, 20.0f), 0.60653f, 1e-5f) << "a scale of 2 doubles the reach along right";
    zone->transform()->SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    // The point lies 200 along -z, one scaled extent of the turned right axis. A zone that ignored
    // the turn would count 200 / 50 = 4 extents along forward and return 0.
    EXPECT_NEAR(zone->GetWeight(10.0f, 20.0f - 200.0f), 0.60653f, 1e-5f) << "turned, right points along -z";
    // An extent of zero cannot be divided by. Even the centre, where the weight is otherwise 1,
    // has to give 0.
    zone->size = Vector2(0.0f, 500.0f);
    EXPECT_EQ(zone->GetWeight(10.0f, 20.0f), 0.0f);
}

TEST_F(AmbienceZoneTest, WeightsAddPerIndexAndAreNormalised) {
    MakeZone(1, Vector3(0.0f, 0.0f, 0.0f));
    MakeZone(1, Vector3(50.0f, 0.0f, 0.0f));
    MakeZone(0, Vector3(5000.0f, 0.0f, 0.0f));
    // A weather zone must not lengthen the audio buffer, which keeps two slots for the audio
    // indices 0 and 1.
    MakeZone(2, Vector3(0.0f, 0.0f, 0.0f), false);
    // The two zones of index 1 lie 0.2 and 0.3 extents away and weigh 0.980 and 0.956. Their sum
    // of 1.936 is also the total, since the zone at 5000 is out of reach, so slot 1 becomes
    // exactly 1.
    const std::vector<float>* weights = AmbienceZone::GetAudioWeights(Vector3(20.0f, 0.0f, 0.0f));
    ASSERT_TRUE(weights);
    ASSERT_EQ(weights->size(), 2u);
    EXPECT_FLOAT_EQ((*weights)[1], 1.0f);
    EXPECT_FLOAT_EQ((*weights)[0], 0.0f);
    // This call writes into the buffer that the first pointer still refers to, so the earlier
    // weights have to be checked before it.
    const std::vector<float>* far = AmbienceZone::GetAudioWeights(Vector3(-9000.0f, 0.0f, 0.0f));
    EXPECT_EQ(far, weights) << "the same buffer every call";
    EXPECT_EQ(*far, (std::vector<float>{0.0f, 0.0f})) << "nothing reaches: zeros, no division";
    const std::vector<float>* weather = AmbienceZone::GetWeatherWeights(Vector3());
    ASSERT_TRUE(weather);
    EXPECT_EQ(*weather, (std::vector<float>{0.0f, 0.0f, 1.0f}));
}

TEST_F(AmbienceZoneTest, WithoutARegistryThereAreNoWeightsAndAZoneReportsIt) {
    // Destroyed at once instead of at some later point of the frame, because the next line already
    // expects the registry to be gone.
    Object::DestroyImmediate(registry->gameObject());
    EXPECT_FALSE(AmbienceZone::HasRegistry());
    EXPECT_EQ(AmbienceZone::GetAudioWeights(Vector3()), nullptr);
    MakeZone(0, Vector3());
    EXPECT_EQ(CountLog(LogType::Error, "no AmbienceZoneRegistry"), 1);
}

TEST_F(AmbienceZoneTest, ASecondRegistryDestroysItsObject) {
    Ref<GameObject> second = GameObject::Create("MoreZones");
    second->AddComponent<AmbienceZoneRegistry>();
    PlayerLoop::RunFrame(0.02);
    EXPECT_FALSE(second);
    EXPECT_EQ(AmbienceZoneRegistry::GetInstance(), registry);
}

// Zones of unloaded tiles leave the lists; a zone with a larger index after the first query
// gets its slot.
TEST_F(AmbienceZoneTest, ZonesComeAndGoAfterTheFirstQuery) {
    Ref<AmbienceZone> near = MakeZone(0, Vector3());
    Ref<AmbienceZone> gone = MakeZone(1, Vector3());
    ASSERT_EQ(AmbienceZone::GetAudioWeights(Vector3())->size(), 2u);
    Object::Destroy(gone->gameObject());
    PlayerLoop::RunFrame(0.02);
    EXPECT_EQ(registry->audioZones.size(), 1u);
    // The buffer keeps its second slot after the zone of index 1 has left. The slot just reads
    // zero.
    EXPECT_EQ(*AmbienceZone::GetAudioWeights(Vector3()), (std::vector<float>{1.0f, 0.0f}));
    Ref<AmbienceZone> late = MakeZone(5, Vector3(30.0f, 0.0f, 0.0f));
    // Index 5 needs six slots. The late zone weighs 1 at its own centre and the near one
    // exp(-0.045) = 0.956, so slot 5 gets 1 / 1.956 = 0.511, just over half.
    const std::vector<float>& weights = *AmbienceZone::GetAudioWeights(Vector3(30.0f, 0.0f, 0.0f));
    ASSERT_EQ(weights.size(), 6u);
    EXPECT_GT(weights[5], 0.5f);
    EXPECT_NEAR(weights[0] + weights[5], 1.0f, 1e-6f);
    near->SetEnabled(false);
    EXPECT_EQ(AmbienceZone::GetAudioWeights(Vector3())->at(0), 0.0f) << "a disabled zone is not read";
}

TEST_F(AmbienceZoneTest, AZoneRecordIsNineValuesInOrder) {
    // Four pairs of floats and the index make 4 * 8 + 4 = 36 bytes, which is also the stride of
    // the zone feeder's buffer. Moving or adding a member changes the layout that the buffer
    // holds.
    static_assert(sizeof(ZoneRecord) == 36);
    static_assert(offsetof(ZoneRecord, forwardX) == 0 && offsetof(ZoneRecord, rightX) == 8 &&
                  offsetof(ZoneRecord, centreX) == 16 && offsetof(ZoneRecord, extentX) == 24 &&
                  offsetof(ZoneRecord, index) == 32);
    Ref<AmbienceZone> zone = MakeZone(3, Vector3(1.0f, 2.0f, 3.0f));
    zone->transform()->SetLocalScale(Vector3(2.0f, 1.0f, 3.0f));
    const ZoneRecord r = zone->GetRecord();
    EXPECT_FLOAT_EQ(r.forwardZ, 1.0f);
    EXPECT_FLOAT_EQ(r.rightX, 1.0f);
    EXPECT_FLOAT_EQ(r.centreX, 1.0f);
    EXPECT_FLOAT_EQ(r.centreZ, 3.0f);
    // The extents carry the object's scale: 100 * 2 along right and 50 * 3 along forward. The
    // height of the position and the scale along y do not enter the record.
    EXPECT_FLOAT_EQ(r.extentX, 200.0f);
    EXPECT_FLOAT_EQ(r.extentZ, 150.0f);
    EXPECT_EQ(r.index, 3);
}

TEST_F(AmbienceZoneTest, APointPastTheCountIsMagenta) {
    Ref<PointBufferFeeder> feeder = GameObject::Create("Feeder")->AddComponent<PointBufferFeeder>();
    feeder->points = {Color(0.1f, 0.2f, 0.3f, 0.4f)};
    EXPECT_EQ(feeder->GetPoint(0), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(feeder->GetPoint(1), Color(1.0f, 0.0f, 1.0f, 1.0f));
    // A negative index gets the same colour as one past the end, so both limits have to be
    // checked.
    EXPECT_EQ(feeder->GetPoint(-1), Color(1.0f, 0.0f, 1.0f, 1.0f));
}

// Outside play the zone feeder gathers the scene's zones every 11th frame and hands the
// material a zone buffer of their count, made again when the count changes; in play it switches
// its object off.
TEST_F(AmbienceZoneTest, TheZoneFeederServesOutsidePlayOnly) {
    // The play flag is global, so its old value is kept here and put back at the end for the tests
    // that follow.
    const bool wasPlaying = Application::isPlaying();
    Application::SetPlaying(false);
    MakeZone(0, Vector3(), false);
    MakeZone(1, Vector3(40.0f, 0.0f, 0.0f), false);
    Ref<GameObject> object = GameObject::Create("Layout");
    object->AddComponent<MeshRenderer>()->SetSharedMaterial(Object::Create<Material>(Ref<Shader>()));
    Ref<ZoneBufferFeeder> feeder = object->AddComponent<ZoneBufferFeeder>();
    PlayerLoop::RunFrames(10, 0.02);
    EXPECT_TRUE(feeder->weatherZones.empty()) << "no scan before the 11th frame";
    PlayerLoop::RunFrame(0.02);
    ASSERT_EQ(feeder->weatherZones.size(), 2u);
    PlayerLoop::RunFrame(0.02);
    ASSERT_TRUE(feeder->material && feeder->zoneBuffer);
    // Keeping a reference to the first buffer lets the test see later that it was released and not
    // merely replaced.
    const Ref<ComputeBuffer> first = feeder->zoneBuffer;
    EXPECT_EQ(first->count(), 2);
    EXPECT_EQ(first->stride(), 36);
    EXPECT_EQ(feeder->material->GetBuffer(PointBufferFeeder::kZoneBufferProperty), first);
    EXPECT_EQ(feeder->material->GetInt(PointBufferFeeder::kZoneCountProperty), 2);
    EXPECT_EQ(first->GetElement<ZoneRecord>(1).index, 1);
    MakeZone(2, Vector3(), false);
    // Eleven frames span a whole scan interval, so one scan falls among them wherever the frame
    // counter stands.
    PlayerLoop::RunFrames(11, 0.02);
    EXPECT_EQ(feeder->zoneBuffer->count(), 3);
    EXPECT_FALSE(first->IsValid()) << "the old buffer is released";

    Application::SetPlaying(true);
    Ref<GameObject> played = GameObject::Create("Played");
    played->AddComponent<ZoneBufferFeeder>();
    PlayerLoop::RunFrame(0.02);
    EXPECT_FALSE(played->activeSelf());
    Application::SetPlaying(wasPlaying);
}

}  // namespace
}  // namespace longhaul::test
