/*
 * Checks the signs of the committed default world against the description in default.json. The
 * fixture loads the description, the world scene and the tiles with signs, then collects
 * selectors, boards and plates once for the tests. The first two tests compare each sign's country
 * with that of the nearest city, run the registry's refresh and report commands, and count log
 * entries to see whether anything was changed or reported. The last one generates the world again
 * and uses its route search to prove that each arrow on a board leads to the city it names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <memory>

#include "app/worldgen/WorldContent.h"
#include "app/worldgen/WorldGenerator.h"
#include "app/worldgen/WorldLayout.h"
#include "game/traffic/TrafficWaypoint.h"
#include "game/world/RoadSigns.h"
#include "game/world/SignBoards.h"
#include "platform/io/FileUtil.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/SceneFile.h"
#include "platform/scene/SceneManager.h"
#include "support/GameFixture.h"

namespace longhaul::worldgen {
namespace {

namespace fs = std::filesystem;

const fs::path kAssets = LONGHAUL_ASSETS_DIR;
// Built from kAssets, so it must stay below it: constants in one source file are initialised in
// the order of their definition.
const std::string kDefault = (kAssets / ".." / "worlds" / "default.json").lexically_normal().string();

// The committed world scene and every tile that holds a sign, loaded headless from the content
// pack.
class DefaultWorldSignsTest : public test::GameTest {
protected:
    // Tiles are loaded after the world scene, and the lists are filled last. An object loaded
    // later would be missing from them.
    void SetUp() override {
        GameTest::SetUp();
        UseContentPack();
        std::string error;
        ASSERT_TRUE(LoadWorldDescription(kDefault, description, error)) << error;
        engine::Scene scene = engine::SceneManager::CreateScene("World");
        ASSERT_TRUE(engine::SceneFile::LoadInto(kAssets / "scenes" / "World.scene.json", scene.handle(), error)) << error;
        for (const auto& entry : fs::directory_iterator(kAssets / "world")) {
            const std::string name = entry.path().filename().string();
            // A plain text search picks the tiles with a sign selector, so the others need not be
            // loaded as scenes.
            if (name.rfind("Tile_", 0) != 0 || engine::FileUtil::ReadAllText(entry.path()).value().find("RoadSignCountrySelector") == std::string::npos) {
                continue;
            }
            engine::Scene tile = engine::SceneManager::CreateScene(name);
            ASSERT_TRUE(engine::SceneFile::LoadInto(entry.path(), tile.handle(), error)) << error;
        }
        registry = RoadSignRegistry::GetInstance();
        ASSERT_TRUE(registry);
        // Passing true to these searches takes in inactive objects as well, following the
        // convention of the engine's component queries.
        selectors = Object::FindObjectsOfType<RoadSignCountrySelector>(true);
        boards = Object::FindObjectsOfType<SignBoard>(true);
        plates = Object::FindObjectsOfType<CityNamePlate>(true);
    }

    // The description's country at a position: that of the nearest city, counted from 1.
    int CountryAt(const Vector3& p) const {
        const CityDesc* nearest = nullptr;
        float best = std::numeric_limits<float>::max();
        for (const CityDesc& city : description.cities) {
            // Distance on the ground plane; height is ignored. The strict comparison below lets
            // the city listed first win a tie.
            const float d = std::hypot(city.position.x - p.x, city.position.z - p.z);
            if (d < best) best = d, nearest = &city;
        }
        for (size_t k = 0; k < description.countries.size(); ++k) {
            if (nearest && description.countries[k].name == nearest->country) return static_cast<int>(k) + 1;
        }
        // No country matches: the description has no cities, or the nearest city names an unlisted
        // country. Real countries start at 1, so 0 cannot be mistaken for one.
        return 0;
    }

    // The label tells in a failure message which stage was being checked, since the same
    // comparison runs before and after the refresh.
    void ExpectCountries(const char* when) const {
        for (const auto& s : selectors) {
            EXPECT_EQ(s->country, CountryAt(s->transform()->position())) << when << ": " << s->gameObject()->name();
        }
        for (const auto& b : boards) {
            EXPECT_EQ(b->country, CountryAt(b->transform()->position())) << when << ": " << b->gameObject()->name();
        }
        for (const auto& p : plates) {
            EXPECT_EQ(p->country, CountryAt(p->transform()->position())) << when << ": " << p->gameObject()->name();
        }
    }

    void ExpectEveryRendererShowsACity() const {
        for (const auto& b : boards) {
            for (const auto& slot : b->slots) {
                // A slot must hold the sign as its first child. A failed ASSERT leaves only this
                // helper, and the calling test goes on.
                ASSERT_TRUE(slot && slot->transform()->childCount() > 0) << b->gameObject()->name();
                auto sign = slot->transform()->GetChild(0)->gameObject()->GetComponent<DirectionSign>();
                ASSERT_TRUE(sign) << b->gameObject()->name();
                for (const auto& renderer : sign->cityRenderers) EXPECT_TRUE(renderer && renderer->sprite) << b->gameObject()->name();
            }
        }
        for (const auto& p : plates) EXPECT_TRUE(p->plateRenderer && p->plateRenderer->sprite) << p->gameObject()->name();
    }

    WorldDescription description;
    Ref<RoadSignRegistry> registry;
    std::vector<Ref<RoadSignCountrySelector>> selectors;
    std::vector<Ref<SignBoard>> boards;
    std::vector<Ref<CityNamePlate>> plates;
};

TEST_F(DefaultWorldSignsTest, EverySignHasTheCountryOfItsPositionAsWrittenAndAsReadFromTheMap) {
    // Lower limits on the lists, because the loops below would pass on empty ones.
    ASSERT_GT(selectors.size(), 40u);
    ASSERT_GT(boards.size(), 40u);
    ASSERT_GE(plates.size(), description.cities.size());
    int prefabs = 0;
    // Each flag adds 0 or 1. The sum must lie strictly between 0 and the number of selectors, so
    // that both modes occur.
    for (const auto& s : selectors) prefabs += s->usePrefab;
    EXPECT_GT(prefabs, 0);
    EXPECT_LT(prefabs, static_cast<int>(selectors.size())) << "both modes are used";
    std::set<int> countries;
    for (const auto& s : selectors) countries.insert(s->country);
    // The number of different values must equal the number of countries. Together with the
    // position check that follows, this means each country has at least one sign.
    EXPECT_EQ(countries.size(), description.countries.size());
    ExpectCountries("as written");
    for (const auto& s : selectors) EXPECT_FALSE(s->NeedsRefresh()) << s->gameObject()->name();
    for (const auto& b : boards) EXPECT_FALSE(b->NeedsRefresh()) << b->gameObject()->name();
    ExpectEveryRendererShowsACity();

    // Re-read from the map: the same countries, and an unforced refresh finds nothing new.
    for (const auto& s : selectors) s->country = 0;
    // With 0 in each field, the second country check can pass only if the refresh really writes
    // the values.
    for (const auto& b : boards) b->country = 0;
    for (const auto& p : plates) p->country = 0;
    // Counted before the refresh, so that messages from loading the scenes do not matter and only
    // new ones fail the test.
    const int errors = CountLog(engine::LogType::Error), warnings = CountLog(engine::LogType::Warning);
    registry->RefreshAllSelectors();
    registry->RefreshAllBoards();
    registry->RefreshAllPlates();
    ExpectCountries("refreshed");
    EXPECT_EQ(CountLog(engine::LogType::Error), errors);
    EXPECT_EQ(CountLog(engine::LogType::Warning), warnings);
    // Taken after the full refresh, which may log this text itself. The unforced calls that follow
    // must add no further entry.
    const int refreshed = CountLog(engine::LogType::Log, "refreshed");
    for (const auto& s : selectors) s->Refresh(false);
    EXPECT_EQ(CountLog(engine::LogType::Log, "refreshed"), refreshed);
}

TEST_F(DefaultWorldSignsTest, AfterTheRefreshCommandsNothingNeedsARefreshAndTheReportsAreSilent) {
    registry->RefreshAllSelectors();
    registry->RefreshAllBoards();
    registry->RefreshAllPlates();
    for (const auto& s : selectors) EXPECT_FALSE(s->NeedsRefresh()) << s->gameObject()->name();
    for (const auto& b : boards) EXPECT_FALSE(b->NeedsRefresh()) << b->gameObject()->name();
    ExpectEveryRendererShowsACity();
    // The whole log is measured, whatever the type of entry, so a report that finds nothing must
    // write nothing at all.
    const size_t before = log().entries().size();
    registry->ReportSelectors();
    registry->ReportBoards();
    registry->ReportPlates();
    EXPECT_EQ(log().entries().size(), before);
    // The sizes cannot be negative, so a sum of 0 means that each of the three lists is empty.
    EXPECT_EQ(registry->selectorsNeedingRefresh.size() + registry->boardsNeedingRefresh.size() +
                  registry->platesWithoutCity.size(),
              0u);
}

// Each city a board names lies on a route of the game's search that leaves the junction by an exit
// of the city's arrow: from the exit's first lane, 15 m past the junction, away from it.
TEST_F(DefaultWorldSignsTest, EveryBoardNamesCitiesReachedThroughTheExitsOfTheirArrows) {
    // The default world generated again beside the loaded one, for its pieces and route search.
    GeneratedWorld world;
    std::string error;
    ASSERT_TRUE(GenerateWorld(description, GeneratorSettings{}, world, error)) << error;
    auto content = std::make_unique<WorldContent>(description, world);
    // The graph has to be built before Route is called further down.
    ASSERT_TRUE(content->BuildGraph(error)) << error;
    enum Turn { S, L, R };
    // The order of the turns matters: turn j of an entry belongs to city name j. For
    // LeftStraightRight the first name is the city on the left, the second the one straight on. A
    // direction without an entry here makes the lookup throw, which fails the test.
    const std::map<SignDirection, std::vector<Turn>> arrows = {
        {SignDirection::Straight, {S}},          {SignDirection::Left, {L}},
        {SignDirection::Right, {R}},             {SignDirection::LeftRight, {L, R}},
        {SignDirection::StraightLeft, {S, L}},   {SignDirection::StraightLeftRight, {S, L, R}},
        {SignDirection::LeftStraightRight, {L, S, R}},
    };
    // The points of a piece leaving a place, or arriving there.
    auto line = [&](size_t p, const std::string& place, bool arriving) {
        std::vector<Vector3> points = world.centres[p];
        // Centre lines run from a piece's from end to its to end. Arriving at the to end keeps
        // that order and arriving at the from end reverses it; for leaving it is the other way
        // round.
        if (arriving != (world.pieces[p].to == place)) std::reverse(points.begin(), points.end());
        return points;
    };
    // The direction of the first (or last) segment of some length.
    auto heading = [](const std::vector<Vector3>& points, bool last) {
        // Segments shorter than 1e-3 on the ground are passed over, since they give no reliable
        // direction. The search starts at either end, but the result points along the order of the
        // points. If they all coincide, it is the zero vector.
        for (size_t k = 1; k < points.size(); ++k) {
            const Vector3 a = last ? points[points.size() - 1 - k] : points[k - 1];
            const Vector3 b = last ? points[points.size() - k] : points[k];
            const Vector3 d(b.x - a.x, 0.0f, b.z - a.z);
            if (d.magnitude() > 1e-3f) return d.normalized();
        }
        return Vector3();
    };
    int checked = 0;
    for (const auto& board : boards) {
        const std::string name = board->gameObject()->name();
        // The junction is what follows the last " at " in the board's name, and 4 is the length of
        // that separator.
        const std::string junction = name.substr(name.rfind(" at ") + 4);
        // The number of pieces serves as the mark for not found; the assertion after the loop
        // catches it.
        size_t approach = world.pieces.size();
        for (size_t p = 0; p < world.pieces.size(); ++p) {
            const RoadPiece& piece = world.pieces[p];
            if (name == "Board " + piece.road + " " + piece.from + "-" + piece.to + " at " + junction) approach = p;
        }
        ASSERT_LT(approach, world.pieces.size()) << name;
        const std::vector<Vector3> in = line(approach, junction, true);
        // The line ends at the junction, so its last segment gives the heading of a car that reads
        // the board.
        const Vector3 arriving = heading(in, true);
        PlaceXZ centre;
        ASSERT_TRUE(description.FindPlace(junction, centre));
        for (const InfoDirectionAndCities& entry : board->entries) {
            const std::vector<Turn>& turns = arrows.at(entry.direction);
            // Each arrow of the entry needs exactly one city, which also keeps the index j valid
            // for both lists.
            ASSERT_EQ(entry.cityNames.size(), turns.size()) << name;
            for (size_t j = 0; j < turns.size(); ++j) {
                const CityName city = entry.cityNames[j];
                ASSERT_GE(city, 1) << name;
                ASSERT_LE(city, static_cast<int>(description.cities.size())) << name;
                // City names on signs are numbers counted from 1, so 1 stands for the first city
                // of the description.
                const CityDesc& target = description.cities[static_cast<size_t>(city) - 1];
                // The city's goal: the nearest waypoint to it.
                Vector3 goal;
                float nearest = std::numeric_limits<float>::max();
                for (const auto& [id, waypoint] : world.waypointsById) {
                    const Vector3 p = waypoint->position();
                    const float d = std::hypot(p.x - target.position.x, p.z - target.position.z);
                    // The comma keeps both assignments under the condition, so distance and goal
                    // change together.
                    if (d < nearest) nearest = d, goal = p;
                }
                bool reached = false;
                for (size_t q = 0; q < world.pieces.size() && !reached; ++q) {
                    // The piece the car came by is no exit, so turning back does not count as
                    // reaching the city.
                    if (q == approach || (world.pieces[q].from != junction && world.pieces[q].to != junction)) continue;
                    const std::vector<Vector3> out = line(q, junction, false);
                    const Vector3 leaving = heading(out, false);
                    // Signed angle in degrees between the two headings: 0 is straight on, positive
                    // is right, negative is left. Arriving north and leaving east gives atan2(1,
                    // 0), which is 90.
                    const float turn =
                        std::atan2(Vector3::Dot(leaving, RightOf(arriving)), Vector3::Dot(leaving, arriving)) * 57.29578f;
                    // Up to 45 degrees either way counts as straight on. An exit at 30 is S, one
                    // at 90 is R and one at -90 is L.
                    const Turn kind = std::fabs(turn) <= 45.0f ? S : turn < 0.0f ? L : R;
                    if (kind != turns[j]) continue;
                    // The offset of 1.75 to the right puts the start on the side where cars
                    // leaving the junction drive, not on the centre line.
                    const Vector3 start = TrimPolyline(out, 15.0f, 0.0f).front() + RightOf(leaving) * 1.75f;
                    RoutePolyline route;
                    // An exit without a usable route is no failure yet, as another exit of the
                    // same kind may still reach the city.
                    if (!content->Route(start, goal, route) || route.points.size() < 2) continue;
                    // Looks 30 along the route, or half its length if that is less: a route of 40
                    // is sampled at 20. This keeps the point inside short routes.
                    const Vector3 next = TrimPolyline(route.points, std::min(30.0f, 0.5f * route.length), 0.0f).front();
                    // The route must lead away from the junction. If the sampled point were nearer
                    // to the centre than the start, the route would run back through the junction
                    // and the city would not lie beyond this exit.
                    reached = std::hypot(next.x - centre.x, next.z - centre.z) >
                              std::hypot(route.points.front().x - centre.x, route.points.front().z - centre.z);
                }
                EXPECT_TRUE(reached) << name << " names " << target.name << " on an exit that does not reach it";
                ++checked;
            }
        }
    }
    // Counts pairs of arrow and city, so the test cannot pass with boards that have hardly any
    // entries.
    EXPECT_GT(checked, 60);
}

}  // namespace
}  // namespace longhaul::worldgen
