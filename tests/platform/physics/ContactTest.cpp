/*
 * Checks which collision and trigger messages reach which objects, and how layers and the settings
 * file decide which pairs count. Probes attached to the objects record the messages they get, and
 * the tests step the world and then read those records. Contacts are found during a step, so a
 * change such as a move, a new layer or a deactivation shows in the messages of the next one. The
 * last two tests turn to cost: a behaviour is called only for the messages its class overrides,
 * which the world's delivery counter makes visible.
 */
#include <fstream>

#include "platform/core/Engine.h"
#include "platform/io/Debug.h"
#include "platform/math/LayerMask.h"
#include "platform/physics/PhysicsFixture.h"
#include "platform/physics/PhysicsWorld.h"

namespace engine::test {
namespace {

using ContactTest = PhysicsTest;

// The handles of the drop scene: a static ground and a falling body whose only collider sits on a
// child, each object with its own probe.
struct Drop {
    Ref<GameObject> ground, root, child;
    Ref<PhysicsProbe> rootProbe, childProbe, groundProbe;
};

// The ground's top lies at y 0 and the box's underside at 5, giving a fall of 5 units. The caller
// steps the world until the impact.
Drop MakeDrop() {
    Drop d;
    d.ground = GameObject::Create("Ground");
    d.ground->transform()->SetPosition({0, -0.5f, 0});
    d.ground->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
    d.groundProbe = d.ground->AddComponent<PhysicsProbe>();
    d.root = GameObject::Create("Truck");
    d.root->transform()->SetPosition({0, 5.5f, 0});
    d.root->AddComponent<Rigidbody>();
    d.rootProbe = d.root->AddComponent<PhysicsProbe>();
    d.child = GameObject::Create("Cab");
    // Passing false keeps the local pose, so the child goes up to the root. Keeping the world pose
    // would leave it at the origin, already inside the ground.
    d.child->transform()->SetParent(d.root->transform(), false);
    d.child->AddComponent<BoxCollider>();
    d.childProbe = d.child->AddComponent<PhysicsProbe>();
    return d;
}

TEST_F(ContactTest, DroppedBoxReportsItsImpactOnItsRoot) {
    Drop d = MakeDrop();
    int steps = 0;
    // The fall takes about one second, or 50 steps; the limit of 200 ends the loop if no contact
    // is ever reported.
    while (d.rootProbe->Count("CollisionEnter") == 0 && steps < 200) {
        Physics::Simulate(0.02f);
        ++steps;
    }
    ASSERT_EQ(d.rootProbe->Count("CollisionEnter"), 1);
    const Collision& c = d.rootProbe->collisions.front();
    // A fall of 5 units ends at sqrt(2 * 9.81 * 5), about 9.90. The two percent allow for the
    // fixed steps.
    EXPECT_NEAR(c.relativeVelocity.magnitude(), 9.90f, 9.90f * 0.02f);
    // Seen from the falling body, the ground comes up: other minus own velocity is 0 - (-9.9), so
    // y is positive.
    EXPECT_GT(c.relativeVelocity.y, 0.0f);
    ASSERT_FALSE(c.contacts.empty());
    // The message goes to the object with the body, yet the contact names the child's collider
    // that was really hit.
    EXPECT_EQ(c.contacts[0].thisCollider, d.child->GetComponent<BoxCollider>());
    EXPECT_EQ(c.collider, d.ground->GetComponent<BoxCollider>());
    EXPECT_NEAR(c.contacts[0].normal.y, 1.0f, 1e-3f);
    // The ground sees the mirror image.
    ASSERT_EQ(d.groundProbe->Count("CollisionEnter"), 1);
    EXPECT_LT(d.groundProbe->collisions[0].relativeVelocity.y, 0.0f);
    EXPECT_NEAR(d.groundProbe->collisions[0].contacts[0].normal.y, -1.0f, 1e-3f);
    // The child collider's own object also receives it.
    EXPECT_EQ(d.childProbe->Count("CollisionEnter"), 1);

    Steps(5);
    EXPECT_EQ(d.rootProbe->Count("CollisionStay"), 5);
    d.root->transform()->SetPosition({0, 10, 0});
    Steps(1);
    EXPECT_EQ(d.rootProbe->Count("CollisionExit"), 1);
}

TEST_F(ContactTest, ThrowingAndDisabledReceivers) {
    Drop d = MakeDrop();
    // The exception must end only this receiver's call: it is logged once, and the root and the
    // ground still get their messages.
    d.childProbe->throwOnEnter = true;
    auto quiet = d.root->AddComponent<PhysicsProbe>();
    quiet->SetEnabled(false);
    for (int i = 0; i < 200 && d.rootProbe->Count("CollisionEnter") == 0; ++i) Physics::Simulate(0.02f);
    EXPECT_EQ(CountLog(LogType::Exception), 1);
    EXPECT_EQ(d.rootProbe->Count("CollisionEnter"), 1);
    EXPECT_EQ(d.groundProbe->Count("CollisionEnter"), 1);
    EXPECT_TRUE(quiet->events.empty());
}

TEST_F(ContactTest, TriggersAndLayers) {
    auto zone = Box({0, 0, 0}, {2, 2, 2});
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto zoneProbe = zone->AddComponent<PhysicsProbe>();

    // A dynamic box passing through: one Enter, Stay per step, one Exit.
    auto mover = Box({-3, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
    mover->GetComponent<Rigidbody>()->SetUseGravity(false);
    mover->GetComponent<Rigidbody>()->SetVelocity({10, 0, 0});
    // The box moves 0.2 a step and overlaps the zone while its centre is within 1.25 of the
    // middle, a stretch of 2.5 or about 12 steps. The 60 steps carry it to x 9, well clear of the
    // zone.
    Steps(60);
    EXPECT_EQ(zoneProbe->Count("TriggerEnter"), 1);
    EXPECT_EQ(zoneProbe->Count("TriggerExit"), 1);
    EXPECT_GE(zoneProbe->Count("TriggerStay"), 10);
    Object::DestroyImmediate(mover);
    // Counts are taken from the recorded events, so clearing them lets the later parts start from
    // 0 again.
    zoneProbe->events.clear();

    // Two static colliders give nothing.
    Box({0.5f, 0, 0});
    Steps(3);
    EXPECT_TRUE(zoneProbe->events.empty());

    // A pair ignored by the layer matrix gives nothing; a layer change before a step counts.
    Physics::IgnoreLayerCollision(0, 8);
    // Asked in the opposite order on purpose: the ignore matrix is symmetric.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 0));
    auto resting = Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
    resting->GetComponent<Rigidbody>()->SetUseGravity(false);
    resting->SetLayer(8);
    Steps(3);
    EXPECT_TRUE(zoneProbe->events.empty());
    // The box has been inside all along; once its layer is no longer ignored, the pair counts as
    // new and gives an Enter.
    resting->SetLayer(0);
    Steps(1);
    EXPECT_EQ(zoneProbe->Count("TriggerEnter"), 1);

    // Deactivating the box inside gives the trigger one Exit with the box's collider.
    resting->SetActive(false);
    Steps(1);
    EXPECT_EQ(zoneProbe->Count("TriggerExit"), 1);
    EXPECT_EQ(zoneProbe->others.back(), resting->GetComponent<BoxCollider>());
    // The Exit is sent once, and further steps with the box inactive do not repeat it.
    Steps(2);
    EXPECT_EQ(zoneProbe->Count("TriggerExit"), 1);
}

TEST_F(ContactTest, DeactivatedZoneStillHearsTheExit) {
    auto zone = Box({0, 0, 0}, {2, 2, 2});
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto probe = zone->AddComponent<PhysicsProbe>();
    auto box = Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
    box->GetComponent<Rigidbody>()->SetUseGravity(false);
    Steps(1);
    EXPECT_EQ(probe->Count("TriggerEnter"), 1);
    // Here the receiver itself is switched off, and its probe still has to hear that the pair has
    // ended.
    zone->SetActive(false);
    Steps(1);
    EXPECT_EQ(probe->Count("TriggerExit"), 1);
}

TEST_F(ContactTest, SettingsFile) {
    auto write = [&](const std::string& text) {
        auto file = dataDir() / "Physics.asset.json";
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the path is returned to the loader. Each call overwrites the previous text.
        std::ofstream(file) << text;
        return file;
    };
    PhysicsSettings s;
    ASSERT_TRUE(Physics::LoadSettings(write(R"({"type":"PhysicsSettings","fields":{
        "layers":[{"layer":8,"name":"Vehicle"},{"layer":9,"name":"Wheel"}],
        "ignoredPairs":[["Vehicle","Wheel"]],"gravity":[0,-5,0],"queriesHitTriggers":false}})"), s));
    // Loading fills the struct; the checks of the names, pairs and gravity come after it is
    // applied.
    Physics::ApplySettings(s);
    EXPECT_EQ(LayerMask::NameToLayer("Vehicle"), 8);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(8, 9));
    EXPECT_EQ(Physics::gravity().y, -5.0f);
    EXPECT_FALSE(Physics::queriesHitTriggers());

    // In turn: an unknown field, a layer number of 32, a pair naming an undeclared layer, a file
    // without the type and fields wrapper, and text that is not JSON.
    for (const char* bad : {R"({"type":"PhysicsSettings","fields":{"layerz":[]}})",
                            R"({"type":"PhysicsSettings","fields":{"layers":[{"layer":32,"name":"X"}]}})",
                            R"({"type":"PhysicsSettings","fields":{"ignoredPairs":[["Default","Nowhere"]]}})",
                            R"({"layers":[]})", "{not json"}) {
        PhysicsSettings out;
        // A marker value: a failed load must leave the caller's struct as it was.
        out.gravity = {1, 2, 3};
        EXPECT_FALSE(Physics::LoadSettings(write(bad), out)) << bad;
        EXPECT_EQ(out.gravity.x, 1.0f);
    }
    EXPECT_EQ(CountLog(LogType::Error, "Physics.asset.json"), 5);

    // The content pack's own file applies cleanly.
    Engine::Reset(dataDir());
    EXPECT_TRUE(Physics::ApplyContentSettings());
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    // This pair was ignored by the settings applied above, so the reset and the content file
    // together must have cleared it.
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 9));
}

// Takes only the trigger's enter and exit: the stays of a resting pair are never built for it.
class EnterExitOnly : public MonoBehaviour {
public:
    int enters = 0, exits = 0;
    void OnTriggerEnter(const Ref<Collider>&) override { ++enters; }
    void OnTriggerExit(const Ref<Collider>&) override { ++exits; }
};
// Takes no physics message at all.
class NoPhysicsMessages : public MonoBehaviour {
public:
    void Update() override {}
};

TEST_F(ContactTest, MessagesGoOnlyToTheBehavioursThatTakeThem) {
    struct Case {
        const char* what;
        bool stayReceiver;  // a behaviour that takes the stay message joins the zone
        int staysPerStep;   // calls a step makes while the box rests inside
    };
    const Case cases[] = {
        {"enter and exit only: resting in the zone costs no call", false, 0},
        {"a stay receiver gets one call a step, and no other behaviour does", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto zone = Box({0, 0, 0}, {2, 2, 2});
        zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
        auto edges = zone->AddComponent<EnterExitOnly>();
        zone->AddComponent<NoPhysicsMessages>();
        auto box = Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, true);
        box->GetComponent<Rigidbody>()->SetUseGravity(false);
        box->AddComponent<NoPhysicsMessages>();
        Steps(1);
        // The Enter arrives before the probe joins, so the delivery count taken below starts with
        // the pair already in touch.
        EXPECT_EQ(edges->enters, 1);
        // A receiver that joins while the pair is in touch gets the stays from then on.
        Ref<PhysicsProbe> probe = c.stayReceiver ? zone->AddComponent<PhysicsProbe>() : Ref<PhysicsProbe>();
        const uint64_t before = PhysicsWorld::Get().stats().messagesDelivered;
        Steps(10);
        // The counter runs on over the life of the world, so only the difference matters. Ten
        // steps give 0 calls without the probe and 10 with it, which shows that the other
        // behaviours cost none.
        EXPECT_EQ(PhysicsWorld::Get().stats().messagesDelivered - before, uint64_t(10 * c.staysPerStep));
        if (probe) EXPECT_EQ(probe->Count("TriggerStay"), 10);
        // The exit still comes to the behaviour that takes it.
        box->transform()->SetPosition({10, 0, 0});
        Steps(1);
        EXPECT_EQ(edges->exits, 1);
        if (probe) EXPECT_EQ(probe->Count("TriggerExit"), 1);
        // Both objects go, so the next case does not begin with an old pair at the same place.
        Object::DestroyImmediate(zone);
        Object::DestroyImmediate(box);
    }
}

TEST_F(ContactTest, EachClassTakesThePhysicsMessagesItOverrides) {
    // A class takes the messages it overrides; an object, those of all its behaviours, worked out
    // again as behaviours come and go.
    EXPECT_EQ(MonoBehaviour::PhysicsMessagesOf<NoPhysicsMessages>(), 0u);
    EXPECT_EQ(MonoBehaviour::PhysicsMessagesOf<EnterExitOnly>(),
              unsigned(MonoBehaviour::kTriggerEnter | MonoBehaviour::kTriggerExit));
    EXPECT_EQ(MonoBehaviour::PhysicsMessagesOf<PhysicsProbe>(), unsigned(MonoBehaviour::kAllPhysicsMessages));
    auto go = GameObject::Create("Holder");
    go->AddComponent<NoPhysicsMessages>();
    EXPECT_EQ(go->physicsMessageReceivers(), 0u);
    go->AddComponent<EnterExitOnly>();
    EXPECT_EQ(go->physicsMessageReceivers(), unsigned(MonoBehaviour::kTriggerEnter | MonoBehaviour::kTriggerExit));
    // The object's mask combines those of its behaviours, so removing the one that contributed the
    // bits brings it back to 0 without a step.
    Object::DestroyImmediate(go->GetComponent<EnterExitOnly>());
    EXPECT_EQ(go->physicsMessageReceivers(), 0u);
}

}  // namespace
}  // namespace engine::test
