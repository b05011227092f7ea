/*
 * Checks that a UniformScaler gives its live targets the same scale on all three axes, and that
 * GetInstance follows the scaler present in the scene. The fixture places a destroyed object
 * between two live targets, so a call has to get past the dead entry to reach the second one.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/tools/UniformScaler.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "support/GameFixture.h"

namespace longhaul::test {
namespace {

class UniformScalerTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        scaler = GameObject::Create("Scaler")->AddComponent<UniformScaler>();
        scaler->scale = 2.0f;
        scaler->alternateScale = 0.5f;
        first = GameObject::Create("First");
        second = GameObject::Create("Second");
        // A target destroyed since the list was made is passed over.
        Ref<GameObject> gone = GameObject::Create("Gone");
        scaler->targets = {first, gone, second};
        Object::DestroyImmediate(gone);
    }

    void ExpectTargetsAt(float s) {
        for (const Ref<GameObject>& target : {first, second}) {
            const Vector3 scale = target->transform()->localScale();
            EXPECT_FLOAT_EQ(scale.x, s);
            EXPECT_FLOAT_EQ(scale.y, s);
            EXPECT_FLOAT_EQ(scale.z, s);
        }
    }

    Ref<UniformScaler> scaler;
    Ref<GameObject> first;
    Ref<GameObject> second;
};

TEST_F(UniformScalerTest, EachCallScalesEveryTargetUniformly) {
    struct Case {
        const char* call;
        float argument;
        float expected;
    };
    // A negative argument to ApplyScaleAlt selects alternateScale, so -1 gives 0.5, while 0 is
    // used as it stands. ApplyScale takes no argument; its 0 is a filler.
    const Case cases[] = {
        {"ApplyScale", 0, 2.0f},     {"ApplyScaleAlt", -1, 0.5f}, {"ApplyScaleAlt", 3, 3.0f},
        {"ApplyScaleAlt", 2.5f, 2.5f}, {"ApplyScaleAlt", 0, 0.0f},  {"SetScale", 7, 7.0f},
    };
    // The targets are not reset between cases, so the results also show that a scale is set and
    // not multiplied: 2.0 followed by 0.5 must read 0.5, not 1.0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + "(" + std::to_string(c.argument) + ")");
        const std::string call = c.call;
        if (call == "ApplyScale") scaler->ApplyScale();
        if (call == "ApplyScaleAlt") scaler->ApplyScaleAlt(c.argument);
        if (call == "SetScale") scaler->SetScale(c.argument);
        ExpectTargetsAt(c.expected);
    }
}

TEST_F(UniformScalerTest, TheInstanceIsTheScenesFirstScalerAndIsFoundAgainOnceDestroyed) {
    EXPECT_EQ(UniformScaler::GetInstance().get(), scaler.get());
    // The instance was already looked up while this scaler lived, so the next lookup must not hand
    // the destroyed one back.
    Object::DestroyImmediate(scaler->gameObject());
    EXPECT_FALSE(UniformScaler::GetInstance());
    Ref<UniformScaler> next = GameObject::Create("Next")->AddComponent<UniformScaler>();
    EXPECT_EQ(UniformScaler::GetInstance().get(), next.get());
}

}  // namespace
}  // namespace longhaul::test
