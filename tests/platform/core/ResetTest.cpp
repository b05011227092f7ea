/*
 * Checks the order of steps inside one engine reset: a before-clear hook still finds a live
 * object, and a reset hook finds the same reference destroyed. Both hooks append to a shared list,
 * which is compared with the expected sequence.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reset.h"
#include "support/PlatformFixture.h"

namespace engine::test {
namespace {

using ResetTest = PlatformTest;

TEST_F(ResetTest, BeforeClearHooksRunWhileTheObjectsStillExistAndResetsAfter) {
    static Ref<GameObject> object;
    static std::vector<std::string> seen;
    static bool registered = false;
    if (!registered) {
        // Hooks stay for the whole run: they only act while `object` is set.
        RegisterBeforeClear([] {
            if (object.IsDestroyed() || object) seen.push_back(object ? "alive before the clear" : "gone before the clear");
        });
        RegisterReset([] {
            if (object.IsDestroyed() || object) seen.push_back(object ? "alive at the reset" : "gone at the reset");
        });
        registered = true;
    }
    object = GameObject::Create("Kept");
    seen.clear();
    Engine::Reset();
    EXPECT_EQ(seen, (std::vector<std::string>{"alive before the clear", "gone at the reset"}));
    // A null reference is neither alive nor destroyed, so both hooks stay quiet in later resets.
    object = nullptr;
}

}  // namespace
}  // namespace engine::test
