/*
 * Checks the table that ties layer names to the numbers 0 to 31, and the bit masks built from it.
 * The table is shared by the whole process, so the fixture resets it around each test. Lookups
 * that fail answer with -1 or an empty name, while naming a layer out of range throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/Reset.h"
#include "platform/math/LayerMask.h"

namespace engine {
namespace {

class LayerMaskTest : public ::testing::Test {
protected:
    // Resets before as well as after, so names left by other tests do not count here and names set
    // here do not leak out.
    void SetUp() override { RunResets(); }
    void TearDown() override { RunResets(); }
};

TEST_F(LayerMaskTest, BuiltInLayers) {
    struct Case { const char* name; int layer; };
    const Case cases[] = {{"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}, {"UI", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LayerMask::NameToLayer(c.name), c.layer);
        EXPECT_EQ(LayerMask::LayerToName(c.layer), c.name);
    }
}

TEST_F(LayerMaskTest, UnknownNamesAndLayers) {
    EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
    EXPECT_EQ(LayerMask::NameToLayer(""), -1);  // unnamed layers do not match
    EXPECT_EQ(LayerMask::NameToLayer("default"), -1);  // names are case-sensitive
    EXPECT_EQ(LayerMask::LayerToName(3), "");
    EXPECT_EQ(LayerMask::LayerToName(31), "");
    EXPECT_EQ(LayerMask::LayerToName(32), "");
    EXPECT_EQ(LayerMask::LayerToName(-1), "");
}

TEST_F(LayerMaskTest, GetMaskSetsTheBitsOfKnownNames) {
    EXPECT_EQ(LayerMask::GetMask({"Default", "UI"}), 0b100001);
    // An unknown name adds no bit, though its layer number would be -1, and a repeated name sets
    // its bit once: 1 << 4 = 16.
    EXPECT_EQ(LayerMask::GetMask({"Water", "Nope", "Water"}), 1 << 4);
    EXPECT_EQ(LayerMask::GetMask({}), 0);
}

TEST_F(LayerMaskTest, ContentNamesLayersAndResetRestoresTheDefaults) {
    LayerMask::SetLayerName(8, "Truck");
    LayerMask::SetLayerName(31, "Last");
    LayerMask::SetLayerName(4, "");  // clears the built-in name
    EXPECT_EQ(LayerMask::NameToLayer("Truck"), 8);
    EXPECT_EQ(LayerMask::LayerToName(31), "Last");
    EXPECT_EQ(LayerMask::NameToLayer("Water"), -1);
    // Layer 31 lands on the sign bit, so the mask is a negative int. The shift is done unsigned
    // and cast afterwards.
    EXPECT_EQ(LayerMask::GetMask({"Truck", "Last"}), static_cast<int>((1u << 8) | (1u << 31)));

    // Has to undo both kinds of change: names that were added and the built-in one that was
    // cleared.
    RunResets();
    EXPECT_EQ(LayerMask::NameToLayer("Truck"), -1);
    EXPECT_EQ(LayerMask::LayerToName(31), "");
    EXPECT_EQ(LayerMask::NameToLayer("Water"), 4);
}

TEST_F(LayerMaskTest, NamingALayerOutOfRangeThrowsAndChangesNothing) {
    EXPECT_THROW(LayerMask::SetLayerName(32, "Bad"), std::out_of_range);
    EXPECT_THROW(LayerMask::SetLayerName(-1, "Bad"), std::out_of_range);
    // The refused name must not have been stored anywhere.
    EXPECT_EQ(LayerMask::NameToLayer("Bad"), -1);
    EXPECT_EQ(LayerMask::LayerToName(0), "Default");
}

TEST_F(LayerMaskTest, ConvertsToAndFromInt) {
    LayerMask mask = LayerMask::GetMask({"Default", "Water"});
    // The mask turns into an int without a cast, which also lets it be used with & below.
    int bits = mask;
    EXPECT_EQ(bits, 0b10001);
    EXPECT_TRUE(mask & (1 << LayerMask::NameToLayer("Water")));
    // All 32 bits set read as -1 in a signed int.
    mask = ~0;
    EXPECT_EQ(mask.value, -1);
}

}  // namespace
}  // namespace engine
