// The icon layers of the map: the zoom sizes every icon within bounds, the layer level switches
// the five layer roots, and the mode is remembered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/screens/MapLayerScaler.h"
#include "platform/scene/SceneFile.h"
#include "support/GameFixture.h"

namespace longhaul {
namespace {

// Builds a layer set with a root per layer and two icons under each root, plus a scaler with a
// known zoom factor. The set is never handed to the scaler here, so the tests also cover how the
// scaler gets hold of it. Shown reads the active flag of a layer's own root, which is what the
// level switches.
class MapLayerScalerTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Ref<GameObject> setObject = GameObject::Create("MapLayerSet");
        set = setObject->AddComponent<MapLayerSet>();
        for (int i = 0; i < MapLayerSet::kLayerCount; ++i) {
            auto layer = std::make_shared<MapLayer>();
            Ref<GameObject> root = GameObject::Create("Layer" + std::to_string(i));
            root->transform()->SetParent(setObject->transform(), false);
            layer->root = root->transform();
            for (int j = 0; j < 2; ++j) {
                Ref<GameObject> icon = GameObject::Create("Icon");
                icon->transform()->SetParent(root->transform(), false);
                layer->objects.push_back(icon->transform());
            }
            set->layers.push_back(layer);
        }
        scaler = GameObject::Create("MapLayerScaler")->AddComponent<MapLayerScaler>();
        // Half makes the expected scales easy to follow: a zoom of 400 gives icons a scale of 200.
        scaler->zoomScale = 0.5f;
    }
    bool Shown(int layer) const { return set->layers[static_cast<size_t>(layer)]->root->gameObject()->activeSelf(); }

    Ref<MapLayerSet> set;
    Ref<MapLayerScaler> scaler;
};

TEST_F(MapLayerScalerTest, TheZoomScalesEveryIconFlatWithinZeroAndTheLargestScale) {
    struct Case {
        float zoom, scale;
    };
    // 3000 x 0.5 is 1500, which is cut to the upper bound of 1000, and -10 x 0.5 is raised to 0.
    // Only x and y follow the zoom; z stays 1.
    for (const Case& c : {Case{3000.0f, 1000.0f}, Case{400.0f, 200.0f}, Case{-10.0f, 0.0f}}) {
        SCOPED_TRACE(c.zoom);
        scaler->SetZoom(c.zoom);
        for (const auto& layer : set->layers) {
            for (const Ref<Transform>& icon : layer->objects) EXPECT_EQ(icon->localScale(), Vector3(c.scale, c.scale, 1.0f));
        }
    }
    // Nothing in the test assigned the set, so the scaler has found the one in the scene by
    // itself.
    EXPECT_EQ(scaler->layers, set);
}

TEST_F(MapLayerScalerTest, TheLevelShowsTheFirstFourLayersBelowTwoAndTheFifthUpToTwo) {
    struct Case {
        int level;
        bool firstFour, fifth;
    };
    // The levels run downwards from the one that hides every layer, so the later cases also prove
    // that hidden roots are switched on again. At level 2 only the fifth layer is left.
    for (const Case& c : {Case{3, false, false}, Case{2, false, true}, Case{1, true, true}, Case{0, true, true}}) {
        SCOPED_TRACE(c.level);
        scaler->SetLayerLevel(c.level);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Shown(i), c.firstFour) << i;
        EXPECT_EQ(Shown(4), c.fifth);
    }
    // Level 3 hides all five roots first, so ShowDefault has to bring back each of them.
    scaler->SetLayerLevel(3);
    scaler->ShowDefault();
    for (int i = 0; i < MapLayerSet::kLayerCount; ++i) EXPECT_TRUE(Shown(i)) << i;
}

TEST_F(MapLayerScalerTest, AnUnknownModeIsOnlyStored) {
    scaler->SetZoom(400.0f);
    scaler->SetMode(4);
    EXPECT_EQ(scaler->mode, 4);
    // The scale is still 400 x 0.5 from the zoom set before, so mode 4 has not touched the icons.
    EXPECT_EQ(set->layers[0]->objects[0]->localScale(), Vector3(200.0f, 200.0f, 1.0f));
    EXPECT_EQ(MapLayerScaler::GetInstance(), scaler);
}

TEST_F(MapLayerScalerTest, AnAuthoredLayerSetNamesItsRootsAndIconsByPath) {
    const std::filesystem::path file = dataDir() / "Layers.prefab.json";
    // Each path starts at the name of the prefab's own root object. The set has a single layer,
    // fewer than kLayerCount, so the level switch below must also cope with a short list.
    std::ofstream(file) << R"({"object": {"name": "Layers",
        "components": [{"type": "MapLayerSet", "fields": {"layers": [
            {"root": {"ref": "Layers/Cities"}, "objects": [{"ref": "Layers/Cities/North"}]}]}}],
        "children": [{"name": "Cities", "children": [{"name": "North"}]}]}})";
    std::string error;
    Ref<GameObject> prefab = SceneFile::LoadPrefab(file, error);
    ASSERT_TRUE(prefab) << error;
    Ref<MapLayerSet> authored = Object::Instantiate(prefab)->GetComponent<MapLayerSet>();
    ASSERT_EQ(authored->layers.size(), 1u);
    // The fixture's set is in the scene too, so the authored one is assigned directly.
    scaler->layers = authored;
    scaler->SetZoom(100.0f);
    scaler->SetLayerLevel(3);
    Ref<Transform> cities = authored->transform()->GetChild(0);
    EXPECT_FALSE(cities->gameObject()->activeSelf());
    EXPECT_EQ(cities->GetChild(0)->localScale(), Vector3(50.0f, 50.0f, 1.0f));
}

}  // namespace
}  // namespace longhaul
