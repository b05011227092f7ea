/*
 * Feeds made-up collisions into the truck-impact event and checks what comes out: truck and cargo
 * damage, offences, analytics, sounds and particles. The fixture wires the effects component, its
 * sound player, a truck record and a begun job together, then collects damage announcements,
 * analytics events and an offence count in its own fields. Impact tests build a contact with Hit,
 * raise it with Impact and read the records straight afterwards. The last two tests leave impacts
 * aside: one raises the truck-spawned event to start an attached effect, the other calls the
 * particle pool directly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/GameFixture.h"
#include "game/vehicle/Drivetrain.h"
#include "game/vehicle/PlayerTruckController.h"
#include "game/vehicle/TruckCollisionEffects.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/Collision.h"
#include "platform/render/ParticleSystem.h"

namespace longhaul::test {
namespace {

// The effects with their sound player, a truck object facing +z, a current truck record and a
// begun job, damage announcements collected.
class CollisionEffectsTest : public FlowTest {
protected:
    // The base set-up has to run first, since the profile and manager used below come from it. The
    // frame is run once both components are on the object and before any impact is raised.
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
        // The effects write damage to the manager's current truck, so it must be the same record
        // that the tests read through `truck`.
        manager->currentTruck = truck;
        job = MakeCurrentOffer(1000000);
        job->begun = true;
        TruckEvents::AddOnDamageChanged([this](int part, float percent) { announced.emplace_back(part, static_cast<int>(percent)); });
        TruckEvents::AddOnCollisionOffence([this] { ++offences; });
    }

    // A collision at that closing speed whose contact normal points along `normal`.
    static std::shared_ptr<const Collision> Hit(float speed, Vector3 normal = Vector3::back, Ref<GameObject> other = {}) {
        auto c = std::make_shared<Collision>();
        // The velocity stays on the z axis whatever the normal is, so a side impact differs from a
        // head-on one in its contact normal alone. The speed is in m/s: 27.78 is 100 km/h.
        c->relativeVelocity = Vector3(0.0f, 0.0f, speed);
        ContactPoint contact;
        contact.point = Vector3(1.0f, 2.0f, 3.0f);
        contact.normal = normal;
        c->contacts.push_back(contact);
        c->gameObject = std::move(other);
        return c;
    }
    // Kind 0 is an impact of the truck, kind 1 of the trailer. The tests check results right after
    // this call without running a frame, so handlers must finish their work inside the raise.
    void Impact(int kind, std::shared_ptr<const Collision> c) { TruckEvents::GetInstance()->RaiseOnTruckImpact(kind, std::move(c)); }

    Ref<ImpactSoundPlayer> sound;
    Ref<TruckCollisionEffects> effects;
    Ref<GameObject> truckObject;
    std::shared_ptr<TruckRecord> truck;
    std::shared_ptr<DeliveryJob> job;
    // Pairs of part and percent, in the order announced; the percent is truncated to an int so
    // that pairs can be compared exactly.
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
    // The truck rows fit half the speed in km/h, truncated: 7.3 m/s is 26.28 km/h, giving 13.
    // Cargo then fits 30 % of truck damage above 12, also truncated: 13 gives 3 and 50 gives 15,
    // while 12 gives 0. The trailer rows fit 40 % of the speed, so 100 km/h gives 40, and a side
    // impact leaves 8. The first two rows sit on either side of the threshold: 9.997 and 10.008
    // km/h.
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
        // Damage adds up from one impact to the next, so both counters go back to 0 to keep the
        // rows independent.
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
    // This knock is worth 50, so 95 would become 145 without the cap.
    Impact(0, Hit(27.78f));
    EXPECT_EQ(truck->damage, 100);
    Impact(0, Hit(27.78f));
    EXPECT_EQ(truck->damage, 100);
    // The second impact finds the truck already at 100 and must not send the event again.
    EXPECT_EQ(std::count_if(analytics.begin(), analytics.end(), [](const AnalyticsEvent& e) { return e.name == TruckCollisionEffects::kFullDamageEvent; }), 1);
    ASSERT_FALSE(announced.empty());
    // The first announcement already carries the capped value for part 0, not the raw sum.
    EXPECT_EQ(announced.front(), std::make_pair(0, 100));
}

TEST_F(CollisionEffectsTest, HittingTheOffenceLayerAboveTenKmhIsOneOffence) {
    // Gives layer 20 the name that the effects look for, so that the sign below counts as an
    // offence object.
    LayerMask::SetLayerName(20, std::string(TruckCollisionEffects::kOffenceLayer));
    Ref<GameObject> sign = GameObject::Create("Sign");
    sign->SetLayer(20);
    Impact(0, Hit(2.777f, Vector3::back, sign));
    EXPECT_EQ(offences, 0);
    Impact(0, Hit(2.78f, Vector3::back, sign));
    EXPECT_EQ(offences, 1);
    // Ten times the speed on an object outside the layer adds nothing: the layer decides, not the
    // force.
    Impact(0, Hit(27.78f, Vector3::back, GameObject::Create("Tree")));
    EXPECT_EQ(offences, 1);
}

TEST_F(CollisionEffectsTest, EachImpactUsesTheCurrentRecordAndTheLiveHeading) {
    // The truck turned 90 degrees: a contact along its live forward axis is head-on.
    truckObject->transform()->SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    // After the turn the truck faces +x, so a normal along -x is head-on and costs the full 5.
    // Against the old +z heading it would be a side impact.
    Impact(0, Hit(2.78f, Vector3::left));
    EXPECT_EQ(truck->damage, 5);
    auto other = std::make_shared<TruckRecord>(Ref<TruckDefinition>());
    // The record is swapped with no event raised, so a record remembered from the first impact
    // would wrongly take the second one too.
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
    // At 3.6 km/h this is below the damage threshold, yet it still plays, at the lowest pitch and
    // volume.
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
    // The audio source appears with the first sound played, so its absence shows that the sound
    // player ignored the event as well.
    EXPECT_FALSE(sound->source);
}

// A worn truck takes more from the same knock: at a condition of 50 the damage is one and a half
// times that of a truck as new.
TEST_F(CollisionEffectsTest, AWornTruckTakesMoreDamageFromTheSameImpact) {
    struct Case {
        float condition;
        int damage;
    };
    // The results fit 50 times (2 - condition / 100): a condition of 50 gives 75, and 0 doubles
    // the damage to 100.
    for (const Case c : {Case{100.0f, 50}, Case{50.0f, 75}, Case{0.0f, 100}}) {
        SCOPED_TRACE(c.condition);
        truck->damage = 0;
        truck->condition = c.condition;
        Impact(0, Hit(27.78f));
        EXPECT_EQ(truck->damage, c.damage);
    }
    // The trailer's cargo does not wear with the truck.
    job->cargoDamage = 0;
    truck->condition = 50.0f;
    Impact(1, Hit(27.78f));
    EXPECT_EQ(job->cargoDamage, 40);
}

// A particle-system object standing in for a prefab: no emission of its own.
Ref<GameObject> EffectPrefab(const char* name) {
    Ref<GameObject> prefab = GameObject::Create(name);
    Ref<ParticleSystem> system = prefab->AddComponent<ParticleSystem>();
    system->emission.enabled = false;
    system->Stop();
    return prefab;
}

// A truck spawned with its engine running announces it (state 2), and the attached effect plays
// at the truck's effect point, not at its root; it is made once and moved on the next spawn.
TEST_F(CollisionEffectsTest, ASpawnWithTheEngineRunningPlaysTheEffectAtTheTrucksEffectPoint) {
    Ref<GameObject> engine = GameObject::Create("Engine");
    engine->SetActive(false);
    engine->transform()->SetParent(truckObject->transform(), false);
    Ref<Drivetrain> drivetrain = engine->AddComponent<Drivetrain>();
    // The drivetrain is disabled while its object is still inactive, so it never becomes active in
    // an enabled state; the test sets `engineRunning` by hand instead.
    drivetrain->SetEnabled(false);
    engine->SetActive(true);
    Ref<GameObject> point = GameObject::Create("ExhaustPoint");
    point->transform()->SetParent(truckObject->transform(), false);
    point->transform()->SetLocalPosition(Vector3(1.0f, 3.4f, 0.7f));
    manager->playerTruck->effectPoint = point->transform();
    Ref<AttachedParticleEffect> effect = effects->gameObject()->AddComponent<AttachedParticleEffect>();
    effect->prefab = EffectPrefab("Puff");
    // The attached effect was added after the frame run in SetUp, so Start is called by hand with
    // it in place.
    effects->Start();
    std::vector<int> states;
    TruckEvents::AddOnEngineStateChanged([&](int state) { states.push_back(state); });

    drivetrain->engineRunning = false;
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(effect->instance) << "nothing for a truck spawned with its engine off";

    drivetrain->engineRunning = true;
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    EXPECT_EQ(states, std::vector<int>{2});
    ASSERT_TRUE(effect->instance);
    EXPECT_EQ(effect->instance->transform()->parent(), point->transform());
    EXPECT_LT(Vector3::Distance(effect->instance->transform()->position(), point->transform()->position()), 1e-5f);
    EXPECT_TRUE(effect->instance->isPlaying());

    // Without an effect point the root takes it; the same instance moves there.
    const Ref<ParticleSystem> first = effect->instance;
    manager->playerTruck->effectPoint = {};
    GameEvents::GetInstance()->RaiseOnPlayerTruckSpawned();
    EXPECT_EQ(effect->instance, first);
    EXPECT_EQ(effect->instance->transform()->parent(), truckObject->transform());
    // A move that kept the world position would leave the instance at (1, 3.4, 0.7) from the root;
    // zero shows that it snaps to its new parent.
    EXPECT_EQ(effect->instance->transform()->localPosition(), Vector3());
}

// The pool plays a free system at the point looking along the direction, grows when all are busy,
// and takes back the systems that have run out; levels up to the minimum spawn nothing.
TEST_F(CollisionEffectsTest, TheEffectPoolReusesSystemsThatHaveRunOut) {
    Ref<ParticleEffectPool> pool = GameObject::Create("Pool")->AddComponent<ParticleEffectPool>();
    pool->prefab = EffectPrefab("Spark");
    pool->Spawn(4, Vector3(1, 0, 0), Vector3::forward);
    EXPECT_TRUE(pool->pool.empty()) << "level 4 is not above the minimum";
    pool->Spawn(5, Vector3(1, 0, 0), Vector3::forward);
    pool->Spawn(5, Vector3(2, 0, 0), Vector3::forward);
    ASSERT_EQ(pool->pool.size(), 2u) << "both busy: the pool grows";
    for (const auto& system : pool->pool) EXPECT_TRUE(system->isPlaying());
    EXPECT_EQ(pool->pool[1]->transform()->position(), Vector3(2, 0, 0));

    pool->pool[0]->Stop(true);
    // The pool needs a frame to notice the stopped system. It deactivates it but keeps it in the
    // list, which is why the size is still 2 after the next spawn.
    Frames(1);
    EXPECT_FALSE(pool->pool[0]->gameObject()->activeSelf()) << "run out: taken back";
    EXPECT_TRUE(pool->pool[1]->gameObject()->activeSelf());
    pool->Spawn(6, Vector3(3, 0, 0), Vector3::right);
    ASSERT_EQ(pool->pool.size(), 2u);
    EXPECT_TRUE(pool->pool[0]->gameObject()->activeSelf());
    EXPECT_TRUE(pool->pool[0]->isPlaying());
    EXPECT_EQ(pool->pool[0]->transform()->position(), Vector3(3, 0, 0));
    // Slot 0 last looked along +z, so this shows that reuse turns the system as well as moving it.
    EXPECT_LT(Vector3::Distance(pool->pool[0]->transform()->forward(), Vector3::right), 1e-5f);
}

}  // namespace
}  // namespace longhaul::test
