/*
 * Checks calling methods on behaviours by name: on one object, down through its children and up
 * through its parents. Methods must first be registered for their class, which happens once when
 * the program starts. The tests then count calls and logged errors.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/MonoBehaviour.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class Horn : public MonoBehaviour {
public:
    void Honk() { ++honks; }
    void SetVolume(float v) { volume = v; }
    int honks = 0;
    float volume = 0;
};

// Registers nothing of its own, so it can only be reached through the names registered for Horn.
class LoudHorn : public Horn {};

// The comma expression makes both registrations while this constant is initialised, before the
// test bodies run.
const bool registered =
    (Messages<Horn>::Method("Honk", &Horn::Honk), Messages<Horn>::Method("SetVolume", &Horn::SetVolume), true);

using MessagesTest = test::PlatformTest;

TEST_F(MessagesTest, SendMessageReachesEveryBehaviourThatHasTheMethod) {
    auto truck = GameObject::Create("truck");
    auto horn = truck->AddComponent<Horn>();
    auto loud = truck->AddComponent<LoudHorn>();
    truck->SendMessage("Honk");
    EXPECT_EQ(horn->honks, 1);
    EXPECT_EQ(loud->honks, 1) << "a name registered on a base class reaches derived classes";

    truck->SendMessage("SetVolume", 0.5f);
    EXPECT_FLOAT_EQ(horn->volume, 0.5f);
}

TEST_F(MessagesTest, MissingReceiverAndWrongArgumentAreReported) {
    auto truck = GameObject::Create("truck");
    auto horn = truck->AddComponent<Horn>();
    truck->SendMessage("Brake");
    EXPECT_EQ(CountLog(LogType::Error, "has no receiver"), 1);
    truck->SendMessage("Brake", SendMessageOptions::DontRequireReceiver);
    // Still 1: the optional message added no second error to the log.
    EXPECT_EQ(CountLog(LogType::Error, "has no receiver"), 1);

    // A string does not fit the float parameter. The mismatch is logged, not thrown to the sender,
    // and the volume keeps its initial 0.
    truck->SendMessage("SetVolume", std::string("loud"));
    EXPECT_EQ(CountLog(LogType::Exception, "wrong type"), 1);
    EXPECT_FLOAT_EQ(horn->volume, 0.0f);
}

TEST_F(MessagesTest, BroadcastAndUpwards) {
    auto root = GameObject::Create("root");
    auto child = GameObject::Create("child");
    child->transform()->SetParent(root->transform());
    auto top = root->AddComponent<Horn>();
    auto bottom = child->AddComponent<Horn>();
    // Broadcasting from the root honks both horns once, and sending upwards from the child honks
    // both again, since each call includes the object it starts from.
    root->BroadcastMessage("Honk");
    child->SendMessageUpwards("Honk");
    EXPECT_EQ(top->honks, 2);
    EXPECT_EQ(bottom->honks, 2);
}

}  // namespace
}  // namespace engine
