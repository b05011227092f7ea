/*
 * Checks how a road sign takes its country from the colour of the map beneath it and then puts on
 * that country's material or prefab. The fixture fills the registry with four countries and a
 * small map; a test places signs over chosen texels and drives them with Refresh or with whole
 * frames. Results are read from the sign's fields, its renderer and children, and the log lines
 * counted so far, which stand in for the number of times something was applied. An unforced
 * refresh applies only on a changed colour, so many tests pass true to force it.
 */
#include <gtest/gtest.h>

#include "game/world/RoadSigns.h"
#include "game/world/WorldManager.h"
#include "platform/assets/Texture2D.h"
#include "platform/render/MeshRenderer.h"
#include "SignFixture.h"

namespace longhaul {
namespace {

// Built from 8-bit channels so that a texel read back equals the table entry; the lookup compares
// without a tolerance.
const Color kRed = Color32(255, 0, 0, 255);
const Color kGreen = Color32(0, 255, 0, 255);
const Color kBlue = Color32(0, 0, 255, 255);
const Color kYellow = Color32(255, 255, 0, 255);

// A map of 4 x 2 texels on layer 30 whose mesh spans x, z in 0..8 with uv = (x, z) / 4: the
// lower row (z < 2) is red, red, green, blue; the upper row (2 <= z <= 4) yellow. u or v = 1 lies
// inside the mesh at x or z = 4. Countries 1..4 are red, green, blue, yellow, named A..D, with
// materials and prefabs in a content pack of the test's own.
class RoadSignsTest : public test::SignTest {
protected:
    // The base set-up has to run first, since registry is used straight after it. Country ids are
    // 1-based places in the name list, so id 1 is A. Only A gets a prefab, which the prefab test
    // relies on to have one hit and one miss.
    void SetUp() override {
        SignTest::SetUp();
        registry->countries = {{1, "red", kRed}, {2, "green", kGreen}, {3, "blue", kBlue}, {4, "yellow", kYellow}};
        registry->names->countries = {"A", "B", "C", "D"};
        for (const char* stem : {"red", "green", "blue", "yellow"}) {
            Write("signs/materials/" + std::string(stem) + "_sign.asset.json",
                  R"({"type": "Material", "shader": "Standard"})");
        }
        Write("signs/prefabs/A/red_Limit.prefab.json", R"({"object": {"name": "RedLimit"}})");
        texture = MakeMap(4, 2, {kRed, kRed, kGreen, kBlue, kYellow, kYellow, kYellow, kYellow}, 2.0f);
    }

    // A sign at (x, 1, z) with a renderer holding its own material and one child.
    Ref<RoadSignCountrySelector> MakeSign(float x, float z, std::string name = "Limit", bool prefab = false) {
        // The object's name matters in prefab mode, where it ends the path: "Limit" over red in
        // country A gives signs/prefabs/A/red_Limit. The child "Original" shows whether a refresh
        // replaced the children.
        Ref<GameObject> go = GameObject::Create(name);
        go->transform()->SetPosition({x, 1, z});
        // Overwritten by each call, so a comparison with originalMaterial is valid for the latest
        // sign only.
        originalMaterial = Object::Create<Material>(Shader::Find("Standard"));
        go->AddComponent<MeshRenderer>()->SetSharedMaterial(originalMaterial);
        GameObject::Create("Original")->transform()->SetParent(go->transform(), false);
        auto sign = go->AddComponent<RoadSignCountrySelector>();
        sign->usePrefab = prefab;
        return sign;
    }

    // Counts over the whole test so far, so the expected numbers add up from one step to the next.
    int Refreshes() const { return CountLog(LogType::Log, "refreshed"); }

    Ref<Texture2D> texture;
    Ref<Material> originalMaterial;
};

TEST_F(RoadSignsTest, MapColourPicksTheCountryAndTheEdgesReadTheLastTexel) {
    struct Case {
        float x, z;
        SignCountry country;
    };
    // x or z = 4 is u or v = 1: the last column or row, never the opposite edge.
    const Case cases[] = {{1, 1, 1}, {2.5f, 1, 2}, {3.5f, 1, 3}, {4, 1, 3}, {1, 3, 4}, {1, 4, 4}, {4, 4, 4}};
    // Repeat is the mode that could go wrong: at (4, 1) u is 4 / 4 = 1, which wraps to 0 and would
    // read red, country 1, instead of blue, country 3. At (1, 4) the same happens in v and would
    // give red for yellow.
    for (TextureWrapMode wrap : {TextureWrapMode::Repeat, TextureWrapMode::Clamp}) {
        texture->wrapMode = wrap;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "wrap " << static_cast<int>(wrap) << " at " << c.x << ", " << c.z);
            auto sign = MakeSign(c.x, c.z);
            sign->Refresh(true);
            EXPECT_EQ(sign->country, c.country);
            // Ids run 1..4 in table order, so country - 1 is the index of the entry.
            EXPECT_EQ(sign->materialName, registry->countries[c.country - 1].materialName + "_sign");
            ASSERT_TRUE(sign->loadedMaterial);
            EXPECT_EQ(sign->GetComponent<Renderer>()->sharedMaterial(), sign->loadedMaterial);
            EXPECT_FALSE(sign->NeedsRefresh());
            Object::DestroyImmediate(sign->gameObject());
        }
    }
}

// Each case is one step of 1/255 away from the base in a single channel, alpha included, so even a
// small tolerance would fail here.
TEST_F(RoadSignsTest, ColourEqualityIsExactForEightBitColours) {
    const Color32 base(10, 200, 30, 255);
    const Color32 cases[] = {{11, 200, 30, 255}, {10, 199, 30, 255}, {10, 200, 31, 255}, {10, 200, 30, 254}};
    EXPECT_TRUE(RoadSignRegistry::ColorsEqual(base, base));
    for (Color32 other : cases) {
        EXPECT_FALSE(RoadSignRegistry::ColorsEqual(base, other));
    }
    // No match gives the first entry.
    EXPECT_EQ(registry->FindCountryByColor(Color32(1, 2, 3, 4)).country, 1);
    EXPECT_EQ(registry->FindCountryByColor(kBlue).country, 3);
    EXPECT_EQ(registry->FindCountryById(4).materialName, "yellow");
    // An id that is not in the table falls back to the first entry, as an unknown colour does.
    EXPECT_EQ(registry->FindCountryById(9).country, 1);
}

TEST_F(RoadSignsTest, OutsideTheMapReadsWhite) {
    auto sign = MakeSign(-10, -10);
    Frames(1);  // start: the unforced refresh reads white, the initial colour, and applies nothing
    EXPECT_EQ(sign->country, 0);
    EXPECT_FALSE(sign->loadedMaterial);
    EXPECT_EQ(Refreshes(), 0);
    // Forcing skips the comparison with the last colour. White matches no entry yet, so the lookup
    // falls back to the first country.
    sign->Refresh(true);
    EXPECT_TRUE(RoadSignRegistry::ColorsEqual(sign->lastColor, Color::white));
    EXPECT_EQ(sign->country, 1);
    EXPECT_EQ(Refreshes(), 1);
    // With white in the table, white picks its own country.
    registry->countries.push_back({5, "blue", Color::white});
    // The colour read is still white, so without force the new table entry would go unnoticed.
    sign->Refresh(true);
    EXPECT_EQ(sign->country, 5);
}

TEST_F(RoadSignsTest, ManualSignNeverReadsTheMap) {
    auto sign = MakeSign(1, 1);
    sign->manualCountry = true;
    Frames(1);
    sign->Refresh(true);
    // Black is neither the red under the sign nor the white of a miss, so the map was not read
    // even with force.
    EXPECT_TRUE(RoadSignRegistry::ColorsEqual(sign->lastColor, Color::black));
    // A manual sign with country 0 has nothing to apply, so its material and child stay as they
    // were.
    EXPECT_EQ(sign->country, 0);
    EXPECT_EQ(sign->GetComponent<Renderer>()->sharedMaterial(), originalMaterial);
    ASSERT_EQ(sign->transform()->childCount(), 1);
    EXPECT_EQ(sign->transform()->GetChild(0)->gameObject()->name(), "Original");
}

TEST_F(RoadSignsTest, MovingReReadsAndAppliesOnlyOnANewColour) {
    auto sign = MakeSign(0.5f, 0.5f);
    Frames(1);
    ASSERT_EQ(sign->country, 1);
    ASSERT_EQ(Refreshes(), 1);
    // u goes from 0.125 to 0.375, which is texel column 1 instead of 0, and both are red.
    sign->transform()->SetPosition({1.5f, 1, 0.5f});  // still red
    Frames(1);
    EXPECT_FALSE(sign->transform()->hasChanged);
    // The hit point proves that the map was read again after the move, although nothing was
    // applied.
    EXPECT_NEAR(registry->lastHit.point.x, 1.5f, 1e-4f);
    EXPECT_EQ(Refreshes(), 1);
    Frames(3);  // a resting sign does not read
    EXPECT_EQ(Refreshes(), 1);
    // The colour is unchanged, yet a forced refresh applies once more.
    sign->Refresh(true);
    EXPECT_EQ(Refreshes(), 2);
    sign->transform()->SetPosition({2.5f, 1, 0.5f});  // green
    Frames(1);
    EXPECT_EQ(sign->country, 2);
    EXPECT_EQ(Refreshes(), 3);
}

TEST_F(RoadSignsTest, OriginShiftReReadsEverySignAndAppliesNothing) {
    Ref<WorldManager> world = GameObject::Create("WorldManager")->AddComponent<WorldManager>();
    auto a = MakeSign(1, 1, "A");
    auto b = MakeSign(3.5f, 3, "B");
    Frames(1);
    ASSERT_EQ(Refreshes(), 2);
    // The shift marks the transforms as changed, so both signs read again. The count can stay at 2
    // only if signs and map keep their places relative to one another: a sign moved alone by 2 in
    // x and z would land on another colour and apply it.
    world->ShiftOrigin({2, 0, 2});
    Frames(1);
    EXPECT_FALSE(a->transform()->hasChanged);
    EXPECT_FALSE(b->transform()->hasChanged);
    EXPECT_EQ(Refreshes(), 2);
    EXPECT_EQ(a->country, 1);
    EXPECT_EQ(b->country, 4);
}

TEST_F(RoadSignsTest, PrefabModeReplacesTheChildrenOrKeepsThemAndLogs) {
    // Country A has the variant; country B does not.
    auto found = MakeSign(1, 1, "Limit", true);
    // A turned sign shows that the placed prefab takes the sign's rotation and not just its
    // position.
    found->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    found->Refresh(true);
    EXPECT_EQ(found->prefabPath, "signs/prefabs/A/red_Limit");
    EXPECT_TRUE(found->prefabPlaced);
    // Prefab mode loads no material; the two modes keep separate results.
    EXPECT_FALSE(found->loadedMaterial);
    ASSERT_EQ(found->transform()->childCount(), 1);
    Ref<Transform> placed = found->transform()->GetChild(0);
    EXPECT_NE(placed->gameObject()->name(), "Original");
    EXPECT_LT((placed->position() - found->transform()->position()).magnitude(), 1e-4f);
    EXPECT_LT(Quaternion::Angle(placed->rotation(), found->transform()->rotation()), 0.01f);
    EXPECT_FALSE(found->NeedsRefresh());

    // x = 2.5 lies on green, country 2, whose folder B holds no prefab.
    auto missing = MakeSign(2.5f, 1, "Limit", true);
    missing->Refresh(true);
    EXPECT_EQ(CountLog(LogType::Error, "\"signs/prefabs/B/green_Limit\" for country B"), 1);
    EXPECT_FALSE(missing->prefabPlaced);
    ASSERT_EQ(missing->transform()->childCount(), 1);
    EXPECT_EQ(missing->transform()->GetChild(0)->gameObject()->name(), "Original");
    // The failed lookup leaves the old child in place and the sign marked as unfinished, so a
    // later refresh can still complete it.
    EXPECT_TRUE(missing->NeedsRefresh());
}

TEST_F(RoadSignsTest, EmptyCountryTableLogsAndAppliesNothing) {
    registry->countries.clear();
    auto sign = MakeSign(1, 1);
    sign->Refresh(true);
    // At least one line, as the number of lookups made by one refresh is not part of what is
    // checked.
    EXPECT_GE(CountLog(LogType::Error, "country table is empty"), 1);
    EXPECT_EQ(sign->country, 0);
    EXPECT_FALSE(sign->loadedMaterial);
    EXPECT_EQ(sign->GetComponent<Renderer>()->sharedMaterial(), originalMaterial);
}

TEST_F(RoadSignsTest, NeedsRefreshByModeAndState) {
    struct Case {
        SignCountry country;
        bool usePrefab, hasMaterial, prefabPlaced, needs;
    };
    // Country 0 needs a refresh whatever else is set. With a country, prefab mode looks at
    // prefabPlaced alone and material mode at loadedMaterial alone; the rows set the other mode's
    // result the opposite way to show that it is ignored.
    const Case cases[] = {
        {0, false, true, true, true},  {0, true, true, true, true},     {1, false, false, true, true},
        {1, false, true, false, false}, {1, true, true, false, true},   {1, true, false, true, false},
    };
    for (const Case& c : cases) {
        auto sign = MakeSign(1, 1);
        // The state is written directly and no frame runs in between, so the sign's own start
        // cannot change it.
        sign->country = c.country;
        sign->usePrefab = c.usePrefab;
        sign->loadedMaterial = c.hasMaterial ? originalMaterial : Ref<Material>();
        sign->prefabPlaced = c.prefabPlaced;
        EXPECT_EQ(sign->NeedsRefresh(), c.needs) << c.country << c.usePrefab << c.hasMaterial << c.prefabPlaced;
    }
}

TEST_F(RoadSignsTest, RegistryCommandsRefreshAndReport) {
    auto plain = MakeSign(1, 1, "Plain");
    auto variant = MakeSign(1, 1, "Limit", true);
    auto manual = MakeSign(2.5f, 1, "Manual");
    manual->manualCountry = true;
    // A manual sign with a country set still gets its material: country 2 leads to green_sign
    // without the map.
    manual->country = 2;
    registry->ReportSelectors();
    EXPECT_EQ(CountLog(LogType::Warning, "needs a refresh"), 3);
    registry->RefreshAllSelectors();
    EXPECT_EQ(registry->allSelectors.size(), 3u);
    EXPECT_EQ(registry->manualSelectors.size(), 1u);
    EXPECT_TRUE(registry->selectorsNeedingRefresh.empty());
    EXPECT_EQ(manual->loadedMaterial->name(), "green_sign");
    registry->ReportSelectors();
    // Still 3, because the count includes the first report; the second one added no warning.
    EXPECT_EQ(CountLog(LogType::Warning, "needs a refresh"), 3);
}

TEST_F(RoadSignsTest, WithoutRegistryRefreshLogsAnError) {
    // Destroyed at once, so the registry is gone before the sign looks for it.
    Object::DestroyImmediate(registry->gameObject());
    auto sign = MakeSign(1, 1);
    sign->Refresh(true);
    EXPECT_EQ(CountLog(LogType::Error, "no road sign registry"), 1);
    EXPECT_EQ(sign->country, 0);
}

}  // namespace
}  // namespace longhaul
