/*
 * Checks the boards and plates that show city names: which country they take from the map, which
 * image folder that selects, and how a board fills its slots with direction signs. A rebuild
 * places a copy of the registry's template for each entry in the slot of the same index, then
 * gives its renderers the city sprites. The fixture supplies the map, images and templates; tests
 * read the placed children and the counted log lines. The registry's commands for boards and
 * plates come last.
 */
#include <gtest/gtest.h>

#include "game/world/SignBoards.h"
#include "platform/assets/Sprite.h"
#include "platform/assets/Texture2D.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "SignFixture.h"

namespace longhaul {
namespace {

const Color kRed = Color32(255, 0, 0, 255);
const Color kGreen = Color32(0, 255, 0, 255);

// A map whose left half (x < 4) is red (country 1) and right half green (country 5), over
// x, z in 0..8; cities 1..3 are Alpha, Beta, Gamma, with images of Alpha and Beta in the common
// folder and of Alpha in the special one.
class SignBoardsTest : public test::SignTest {
protected:
    // The ids 1 and 5 differ from the places 0 and 1 in the table, so mixing up id and index would
    // show. Gamma has no image at all, and Beta none in the special folder.
    void SetUp() override {
        SignTest::SetUp();
        registry->countries = {{1, "red", kRed}, {5, "green", kGreen}};
        registry->names->countries = {"A", "B", "C", "D", "E"};
        registry->names->cities = {"Alpha", "Beta", "Gamma"};
        WriteImage("signs/cities/Alpha.png");
        WriteImage("signs/cities/Beta.png");
        WriteImage("signs/cities_special/Alpha.png");
        MakeMap(2, 1, {kRed, kGreen}, 1.0f);
        // Three renderers are enough for the kinds with the most cities.
        for (int kind = 0; kind <= 6; ++kind) registry->directionSigns.push_back(MakeDirectionSign(kind, 3));
    }

    void WriteImage(const std::string& relative) {
        // Encodes a real PNG, so the sprites go through normal image loading.
        std::vector<uint8_t> png = Object::Create<Texture2D>(2, 2, TextureFormat::RGBA32, false)->EncodeToPNG();
        Write(relative, std::string(png.begin(), png.end()));
    }

    // A direction-sign template of that kind with `renderers` city renderers (inactive, as a
    // prefab would be kept).
    static Ref<DirectionSign> MakeDirectionSign(int kind, int renderers) {
        Ref<GameObject> go = GameObject::Create("Direction" + std::to_string(kind));
        auto sign = go->AddComponent<DirectionSign>();
        sign->direction = static_cast<SignDirection>(kind);
        for (int i = 0; i < renderers; ++i) {
            Ref<GameObject> city = GameObject::Create("City" + std::to_string(i));
            city->transform()->SetParent(go->transform(), false);
            sign->cityRenderers.push_back(city->AddComponent<SpriteRenderer>());
        }
        // Far from the boards, so a copy found at its slot must have been moved there.
        go->transform()->SetPosition({100, 0, 100});
        return sign;
    }

    Ref<SignBoard> MakeBoard(float x, int slotCount, std::vector<InfoDirectionAndCities> entries) {
        Ref<GameObject> go = GameObject::Create("Board");
        // x alone picks the country, as the map is split at x = 4.
        go->transform()->SetPosition({x, 1, 1});
        auto board = go->AddComponent<SignBoard>();
        for (int i = 0; i < slotCount; ++i) {
            Ref<GameObject> slot = GameObject::Create("Slot" + std::to_string(i));
            slot->transform()->SetParent(go->transform(), false);
            // A different height for each slot, so that a sign in the wrong one has the wrong
            // position.
            slot->transform()->SetLocalPosition({0, static_cast<float>(i), 0});
            board->slots.push_back(slot);
        }
        // The number of entries need not match the number of slots; one test depends on that.
        board->entries = std::move(entries);
        return board;
    }

    static Ref<DirectionSign> Placed(const Ref<SignBoard>& board, size_t slot) {
        Ref<Transform> parent = board->slots[slot]->transform();
        // Null when the slot has no child or its first child is not a direction sign.
        return parent->childCount() ? parent->GetChild(0)->gameObject()->GetComponent<DirectionSign>() : nullptr;
    }

};

TEST_F(SignBoardsTest, CityListsFollowTheirKind) {
    struct Case {
        int from, to;
        std::vector<CityName> before, after;
    };
    const Case cases[] = {
        {5, 1, {1, 2, 3}, {1}},
        {1, 6, {2}, {2, 0, 0}},
        {3, 4, {1, 2}, {1, 2}},
        {0, 7, {1}, {}},
        {2, -1, {1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        auto board = MakeBoard(1, 1, {{static_cast<SignDirection>(c.from), c.before}});
        // The kind is changed behind the list's back, so the old length stays until Validate.
        // Going from kind 5 to 1 cuts {1, 2, 3} to {1}; going from 1 to 6 fills {2} up with zeros.
        // Kinds 7 and -1 are out of range and leave an empty list.
        board->entries[0].direction = static_cast<SignDirection>(c.to);
        board->Validate();
        EXPECT_EQ(board->entries[0].cityNames, c.after);
    }
    const int counts[] = {1, 1, 1, 2, 2, 3, 3};
    for (int kind = 0; kind <= 6; ++kind) EXPECT_EQ(SignBoard::GetCitySlotCount(static_cast<SignDirection>(kind)), counts[kind]);
}

TEST_F(SignBoardsTest, CountryPicksTheSpriteFolder) {
    struct Case {
        float x;
        bool fixed;
        SignCountry stored, used;
        std::string folder;
    };
    // Left is country 1, right country 5; a fixed board keeps its stored country.
    const Case cases[] = {
        {1, false, 0, 1, "signs/cities"},  {6, false, 0, 5, "signs/cities_special"},
        {6, true, 1, 1, "signs/cities"},   {1, true, 5, 5, "signs/cities_special"},
        {1, true, 0, 0, "signs/cities"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " fixed " << c.fixed << " stored " << c.stored);
        auto board = MakeBoard(c.x, 0, {});
        board->countryFixed = c.fixed;
        board->country = c.stored;
        // Asking for a sprite also settles the country of a board that is not fixed, so country is
        // checked after the call.
        Ref<Sprite> sprite = board->GetCitySprite(1);
        EXPECT_EQ(board->country, c.used);
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite, registry->LoadCitySprite(1, c.used));
        // The two folders must give different sprites, or the check above would prove nothing.
        EXPECT_NE(registry->LoadCitySprite(1, 1), registry->LoadCitySprite(1, 5));
    }
}

TEST_F(SignBoardsTest, MissingCitySpriteLogsTheCity) {
    Ref<GameObject> go = GameObject::Create("Plate");
    go->transform()->SetPosition({6, 1, 1});
    auto plate = go->AddComponent<CityNamePlate>();
    plate->plateRenderer = go->AddComponent<SpriteRenderer>();
    plate->city = 2;  // Beta has no special image
    plate->Refresh();
    EXPECT_EQ(plate->country, 5);
    // There is no fallback to the common folder, although Beta has an image there.
    EXPECT_FALSE(plate->plateRenderer->sprite);
    EXPECT_EQ(CountLog(LogType::Error, "no city sprite Beta"), 1);
    // Without this the next refresh would read the map again and return to country 5.
    plate->countryFixed = true;
    plate->country = 1;
    plate->Refresh();
    EXPECT_TRUE(plate->plateRenderer->sprite);
}

TEST_F(SignBoardsTest, RebuildPlacesKindsAndFillsCities) {
    auto board = MakeBoard(1, 2, {{SignDirection::StraightLeft, {1, 2}}, {SignDirection::Right, {2}}});
    board->Rebuild();
    board->Rebuild();  // rebuilding replaces what it placed
    for (size_t i = 0; i < 2; ++i) ASSERT_EQ(board->slots[i]->transform()->childCount(), 1);
    Ref<DirectionSign> first = Placed(board, 0);
    Ref<DirectionSign> second = Placed(board, 1);
    // Both must exist before their fields are read below.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->direction, SignDirection::StraightLeft);
    EXPECT_EQ(second->direction, SignDirection::Right);
    EXPECT_LT((first->transform()->position() - board->slots[0]->transform()->position()).magnitude(), 1e-4f);
    EXPECT_EQ(first->cityRenderers[0]->sprite, registry->LoadCitySprite(1, 1));
    EXPECT_EQ(first->cityRenderers[1]->sprite, registry->LoadCitySprite(2, 1));
    // The entry has two cities and the template three renderers, so the spare one stays without a
    // sprite.
    EXPECT_FALSE(first->cityRenderers[2]->sprite);
    EXPECT_EQ(second->cityRenderers[0]->sprite, registry->LoadCitySprite(2, 1));
    EXPECT_FALSE(board->NeedsRefresh());
    // City 0 means that none is chosen, which makes a finished board incomplete again.
    board->entries[1].cityNames[0] = 0;
    EXPECT_TRUE(board->NeedsRefresh());
}

TEST_F(SignBoardsTest, MissingSlotsAndShortSignsAreSkippedWithOneLine) {
    // Replaces the fixture's templates: kind 5 now has one renderer too few, and the kinds other
    // than 0 and 5 have no template.
    registry->directionSigns = {MakeDirectionSign(5, 2), MakeDirectionSign(0, 1)};
    // Three entries, two slots; the first entry's sign has two renderers for three cities.
    auto board = MakeBoard(1, 2, {{SignDirection::StraightLeftRight, {1, 2, 1}},
                                  {SignDirection::Straight, {2}},
                                  {SignDirection::Straight, {1}}});
    board->Rebuild();
    Ref<DirectionSign> first = Placed(board, 0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->cityRenderers[0]->sprite);
    EXPECT_TRUE(first->cityRenderers[1]->sprite);
    EXPECT_TRUE(Placed(board, 1));
    // The third city is dropped and the first two are still shown.
    EXPECT_EQ(CountLog(LogType::Warning, "more cities than its sign shows"), 1);
    // Entry 2 is reported twice in different words: once when no slot is found to place it in,
    // once when there is no sign to fill.
    EXPECT_EQ(CountLog(LogType::Warning, "has no slot for entry 2"), 1);
    EXPECT_EQ(CountLog(LogType::Warning, "has no direction sign for entry 2"), 1);

    // A kind without a prefab leaves its slot empty; filling skips it with one line.
    auto empty = MakeBoard(1, 1, {{SignDirection::LeftRight, {1, 2}}});
    empty->Rebuild();
    EXPECT_EQ(empty->slots[0]->transform()->childCount(), 0);
    EXPECT_EQ(CountLog(LogType::Error, "no direction sign of kind 3"), 1);
    // The earlier board complained about entry 2, so this count belongs to the new board alone.
    EXPECT_EQ(CountLog(LogType::Warning, "has no direction sign for entry 0"), 1);
}

TEST_F(SignBoardsTest, RegistryCommandsOverBoardsAndPlates) {
    auto board = MakeBoard(1, 1, {{SignDirection::Left, {1}}});
    Ref<GameObject> go = GameObject::Create("Plate");
    auto plate = go->AddComponent<CityNamePlate>();
    plate->plateRenderer = go->AddComponent<SpriteRenderer>();
    // A plate without a renderer, which the refresh of all plates has to get through.
    auto nameless = GameObject::Create("Nameless")->AddComponent<CityNamePlate>();
    registry->ReportBoards();
    EXPECT_EQ(CountLog(LogType::Warning, "board Board needs a refresh"), 1);
    registry->RefreshAllBoards();
    EXPECT_TRUE(registry->boardsNeedingRefresh.empty());
    EXPECT_EQ(board->country, 1);
    registry->ReportPlates();
    // Both plates still have the default city 0; a missing renderer is not what puts a plate on
    // this list.
    EXPECT_EQ(registry->platesWithoutCity.size(), 2u);
    // City 1 has an image in both folders, so the sprite is found whichever country the plate
    // reads.
    plate->city = 1;
    nameless->city = 2;
    registry->RefreshAllPlates();
    registry->ReportPlates();
    EXPECT_TRUE(registry->platesWithoutCity.empty());
    EXPECT_TRUE(plate->plateRenderer->sprite);
}

}  // namespace
}  // namespace longhaul
