/*
 * Checks a few small developer helpers on objects built in each test: the grouping record, the
 * level calculator, the two label attributes and the scene's layer check.
 */
#include <gtest/gtest.h>

#include "game/environment/DeveloperTools.h"
#include "support/PlatformFixture.h"

namespace longhaul::test {
namespace {

class DeveloperToolsTest : public engine::test::PlatformTest {};

TEST_F(DeveloperToolsTest, TheGroupingRecordStartsEmptyAndTheCalculatorFollowsTheLevelCurve) {
    const ObjectListEntry entry(GameObject::Create("Owner"), 0);
    EXPECT_EQ(entry.key, 0);
    EXPECT_TRUE(entry.members.empty());
    EXPECT_TRUE(entry.owner);

    Ref<LevelCalculator> calculator = GameObject::Create("Levels")->AddComponent<LevelCalculator>();
    // The inputs deliberately disagree: 440 experience reaches only level 2, while level 3 needs
    // 728, so each result must come from its own input.
    calculator->experience = 440;
    calculator->level = 3;
    calculator->Recompute();
    EXPECT_EQ(calculator->levelForExperience, 2);
    EXPECT_EQ(calculator->experienceForLevel, 728);
    EXPECT_EQ(SuffixedLabelAttribute("Speed").label, SuffixedLabelAttributeAlt("Speed").label);
}

TEST_F(DeveloperToolsTest, TheLayerCheckIsQuietOnAValidScene) {
    // One object on each of the layers 0 to 31.
    for (int layer = 0; layer < 32; ++layer) GameObject::Create("Layer" + std::to_string(layer))->SetLayer(layer);
    InvalidLayerCheck::CheckLayers();
    EXPECT_EQ(CountLog(LogType::Error), 0);
}

}  // namespace
}  // namespace longhaul::test
