#include <gtest/gtest.h>

#include <algorithm>

#include "support/GameFixture.h"
#include "game/vehicle/TruckCollisionEffects.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collision.h"

namespace longhaul::test {
namespace {

// The effects with their sound player, a truck object facing +z, a current truck record and a
// begun job, damage announcements collected.
class CollisionEffectsTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        GameObject::Create("Analytics")->AddComponent<AnalyticsManager>();
        AnalyticsManager::SetSink([this](const AnalyticsEvent& e) { analytics.push_back(e); });
        Ref<GameObject> object = GameObject::Create("Effects");
        sound = object->AddComponent<ImpactSoundPlayer>();
        sound->softClip = AudioClip::Create("soft", 10, 1, 1000, false);
        sound->hardClip = AudioClip::Create("hard", 10, 1, 1000, false);
        sound->minImpactVolume = 0.2f;
        sound->maxImpactVolume = 0.9f;
        effects = object->AddComponent<TruckCollisionEffects>();
        Frames(1);
        truckObject = PlacePlayerTruck();
        truck = profile->trucks.front();
        manager->currentTruck = truck;
        job = MakeCurrentOffer(1000000);
        job->begun = true;
        TruckEvents::AddOnDamageChanged([this](int part, float percent) { announced.emplace_back(part, static_cast<int>(percent)); });
        TruckEvents::AddOnCollisionOffence([this] { ++offences; });
    }

    // A collision at that closing speed whose contact normal points along `normal`.
    static std::shared_ptr<const Collision> Hit(float speed, Vector3 normal = Vector3::back, Ref<GameObject> other = {}) {
        auto c = std::make_shared<Collision>();
        c->relativeVelocity = Vector3(0.0f, 0.0f, speed);
        ContactPoint contact;
        contact.point = Vector3(1.0f, 2.0f, 3.0f);
        contact.normal = normal;
        c->contacts.push_back(contact);
        c->gameObject = std::move(other);
        return c;
    }
    void Impact(int kind, std::shared_ptr<const Collision> c) { TruckEvents::GetInstance()->RaiseOnTruckImpact(kind, std::move(c)); }

    Ref<ImpactSoundPlayer> sound;
    Ref<TruckCollisionEffects> effects;
    Ref<GameObject> truckObject;
    std::shared_ptr<TruckRecord> truck;
    std::shared_ptr<DeliveryJob> job;
    std::vector<std::pair<int, int>> announced;
    std::vector<AnalyticsEvent> analytics;
    int offences = 0;
};

TEST_F(CollisionEffectsTest, DamageFollowsSpeedAngleAndKind) {
    struct Case {
        const char* what;
        int kind;
        float speed;
        Vector3 normal;
        int truckDamage, cargoDamage;
    };
    const Case cases[] = {
        {"at the 10 km/h threshold", 0, 2.777f, Vector3::back, 0, 0},
        {"just above, head-on", 0, 2.78f, Vector3::back, 5, 0},
        {"head-on from behind counts fully too", 0, 27.78f, Vector3::forward, 50, 15},
        {"a side impact keeps 10 % for the truck", 0, 27.78f, Vector3::right, 5, 0},
        {"trailer head-on", 1, 27.78f, Vector3::back, 0, 40},
        {"a side impact keeps 20 % for the trailer", 1, 27.78f, Vector3::left, 0, 8},
        {"truck damage 13 adds 3 to the cargo", 0, 7.3f, Vector3::back, 13, 3},
        {"truck damage 12 adds nothing", 0, 6.7f, Vector3::back, 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        truck->damage = 0;
        job->cargoDamage = 0;
        Impact(c.kind, Hit(c.speed, c.normal));
        EXPECT_EQ(truck->damage, c.truckDamage);
        EXPECT_EQ(job->cargoDamage, c.cargoDamage);
    }
}

TEST_F(CollisionEffectsTest, FullDamageIsLoggedOnceAndCapped) {
    Debug::SetDebugBuild(false);  // analytics are sent from release builds only
    truck->damage = 95;
    Impact(0, Hit(27.78f));
    EXPECT_EQ(truck->damage, 100);
    Impact(0, Hit(27.78f));
    EXPECT_EQ(truck->damage, 100);
    EXPECT_EQ(std::count_if(analytics.begin(), analytics.end(), [](const AnalyticsEvent& e) { return e.name == TruckCollisionEffects::kFullDamageEvent; }), 1);
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.front(), std::make_pair(0, 100));
}

TEST_F(CollisionEffectsTest, HittingTheOffenceLayerAboveTenKmhIsOneOffence) {
    LayerMask::SetLayerName(20, std::string(TruckCollisionEffects::kOffenceLayer));
    Ref<GameObject> sign = GameObject::Create("Sign");
    sign->SetLayer(20);
    Impact(0, Hit(2.777f, Vector3::back, sign));
    EXPECT_EQ(offences, 0);
    Impact(0, Hit(2.78f, Vector3::back, sign));
    EXPECT_EQ(offences, 1);
    Impact(0, Hit(27.78f, Vector3::back, GameObject::Create("Tree")));
    EXPECT_EQ(offences, 1);
}

TEST_F(CollisionEffectsTest, EachImpactUsesTheCurrentRecordAndTheLiveHeading) {
    // The truck turned 90 degrees: a contact along its live forward axis is head-on.
    truckObject->transform()->SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    Impact(0, Hit(2.78f, Vector3::left));
    EXPECT_EQ(truck->damage, 5);
    auto other = std::make_shared<TruckRecord>(Ref<TruckDefinition>());
    manager->currentTruck = other;
    Impact(0, Hit(2.78f, Vector3::left));
    EXPECT_EQ(truck->damage, 5);
    EXPECT_EQ(other->damage, 5);
}

TEST_F(CollisionEffectsTest, ATrailerImpactWithoutAJobIsIgnored) {
    profile->currentJob = nullptr;
    Impact(1, Hit(27.78f));
    EXPECT_TRUE(announced.empty());
}

TEST_F(CollisionEffectsTest, ImpactSoundsPickTheClipByIntensity) {
    Impact(0, Hit(1.0f));
    Impact(0, Hit(27.78f));
    ASSERT_TRUE(sound->source);
    const auto& plays = sound->source->plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].clip, sound->softClip);
    EXPECT_FLOAT_EQ(plays[0].pitch, sound->minImpactPitch);
    EXPECT_FLOAT_EQ(plays[0].volume, sound->minImpactVolume);
    EXPECT_EQ(plays[0].position, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(plays[1].clip, sound->hardClip);
    EXPECT_FLOAT_EQ(plays[1].pitch, sound->maxImpactPitch);
}

TEST_F(CollisionEffectsTest, AnEventWithoutACollisionDoesNothing) {
    Impact(0, nullptr);
    EXPECT_TRUE(announced.empty());
    EXPECT_FALSE(sound->source);
}

}  // namespace
}  // namespace longhaul::test
