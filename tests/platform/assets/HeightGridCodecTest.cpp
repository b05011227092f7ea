/*
 * Tests the binary height grid format, the mesh built from a grid, and loading such a file as a
 * resource. A small grid with known heights serves as the common reference, and files are also
 * packed by hand with zlib so that they can hold values the encoder would refuse to write. The
 * decoder reports failure through its return value and an error text and leaves the output grid
 * alone, whereas the encoder throws. The resource test joins the two ends: encoded bytes on disk
 * come back as a mesh.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/assets/HeightGridCodec.h"
#include "platform/assets/Mesh.h"
#include "platform/assets/Resources.h"
#include "platform/io/Application.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

class HeightGridCodecTest : public test::PlatformTest {};

// A 4 x 3 grid: a slope along x, a step along z, kinds 0 to 2.
HeightGrid SmallGrid() {
    HeightGrid grid;
    grid.columns = 4;
    grid.rows = 3;
    grid.cellSize = 10.0f;
    grid.kindCount = 3;
    for (int row = 0; row < grid.rows; ++row) {
        // Heights are stored row by row, one for each grid point. The point at column 3 of row 2
        // gets 12.345 + 3 - 5 = 10.345.
        for (int column = 0; column < grid.columns; ++column) grid.heights.push_back(12.345f + float(column) - 2.5f * float(row));
    }
    // Kinds belong to cells and not to points: 4 by 3 points enclose 3 by 2 cells, so there are
    // six, two of each kind.
    grid.kinds = {0, 1, 2, 2, 1, 0};
    return grid;
}

// A file built by hand: the header's fields and the unpacked payload, packed as given.
std::vector<uint8_t> File(int columns, int rows, int kinds, float cellSize, const std::vector<uint8_t>& plain,
                          uint16_t version = 1) {
    // The buffer starts at zlib's worst-case size. The compress call then writes the real length
    // into the same variable, and the vector is cut down to it so that no unused bytes end up in
    // the file.
    uLongf size = compressBound(uLong(plain.size()));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, plain.data(), uLong(plain.size()), 9);
    packed.resize(size);
    // The header has 20 bytes: magic, version, columns, rows, kind count, a zero byte, cell size
    // and packed length, with the packed data after them. Columns and rows need two bytes each;
    // 1026 is written as 02 04.
    std::vector<uint8_t> out = {'L', 'H', 'H', 'G', uint8_t(version), uint8_t(version >> 8), uint8_t(columns),
                                uint8_t(columns >> 8), uint8_t(rows), uint8_t(rows >> 8), uint8_t(kinds), 0};
    uint32_t bits = 0;
    // Copies the float's bit pattern as it is, so values such as NaN reach the decoder unchanged.
    std::memcpy(&bits, &cellSize, 4);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(bits >> (8 * i)));
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(packed.size()) >> (8 * i)));
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

// The payload of a 2 x 2 grid of one cell: four height steps and one kind.
std::vector<uint8_t> Plain(std::vector<int32_t> steps, uint8_t kind) {
    std::vector<uint8_t> out;
    // Each step is the change from a neighbouring height in centimetres, written as four
    // little-endian bytes. A 2 by 2 payload is therefore 4 * 4 + 1 = 17 bytes long.
    for (int32_t step : steps) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(step) >> (8 * i)));
    }
    out.push_back(kind);
    return out;
}

TEST_F(HeightGridCodecTest, AGridReadsBackToTheCentimetreAndEncodesToTheSameBytes) {
    const HeightGrid grid = SmallGrid();
    const std::vector<uint8_t> bytes = HeightGridCodec::Encode(grid);
    // Encoding has to be deterministic, so that an unchanged grid gives an identical file.
    EXPECT_EQ(HeightGridCodec::Encode(grid), bytes);
    HeightGrid back;
    std::string error;
    ASSERT_TRUE(HeightGridCodec::Decode(bytes, back, error)) << error;
    EXPECT_EQ(back.columns, 4);
    EXPECT_EQ(back.rows, 3);
    EXPECT_EQ(back.cellSize, 10.0f);
    EXPECT_EQ(back.kindCount, 3);
    EXPECT_EQ(back.kinds, grid.kinds);
    ASSERT_EQ(back.heights.size(), grid.heights.size());
    // Rounding to whole centimetres is off by up to 0.005 m; the rest of the tolerance is room for
    // float error.
    for (size_t i = 0; i < grid.heights.size(); ++i) EXPECT_NEAR(back.heights[i], grid.heights[i], 0.0051f) << i;
    // The source height of 10.345 lies between two centimetres and comes back rounded up.
    EXPECT_FLOAT_EQ(back.Height(3, 2), 10.35f);
}

TEST_F(HeightGridCodecTest, AFlatGroundTileOfAHundredCellsASideStaysSmall) {
    HeightGrid grid;
    grid.columns = grid.rows = 101;
    grid.cellSize = 10.0f;
    grid.heights.assign(101 * 101, 7.5f);
    grid.kinds.assign(100 * 100, 0);
    // Unpacked, the payload would be 101 * 101 * 4 + 100 * 100 = 50804 bytes. On flat ground
    // nearly all the steps are zero, and those pack to almost nothing.
    EXPECT_LT(HeightGridCodec::Encode(grid).size(), 2000u);
}

TEST_F(HeightGridCodecTest, DamagedOrOversizedFilesAreRefusedNamingTheFault) {
    const std::vector<uint8_t> good = HeightGridCodec::Encode(SmallGrid());
    // Each change works on a fresh copy of the valid file, so a case holds just its own damage.
    auto with = [&](const std::function<void(std::vector<uint8_t>&)>& change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // The faulty files are otherwise as valid as possible, so that the expected check is the one
    // that answers. The damaged stream alters bytes 22 and 23, just past the 20-byte header and
    // the two bytes that open a zlib stream. Payloads of 16 and 18 bytes miss the required 17 by
    // one. Two steps of 9000000 cm are 90 km each, within the limit singly but 180 km together.
    // Two steps of 2000000000 would overflow a 32-bit sum.
    const std::vector<Case> cases = {
        {"empty", {}, "shorter than"},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 10), "shorter than"},
        {"other magic", with([](auto& b) { b[0] = 'X'; }), "not a height grid"},
        {"later version", File(2, 2, 1, 1.0f, Plain({0, 0, 0, 0}, 0), 2), "version 2"},
        {"one column", File(1, 2, 1, 1.0f, {}), "outside 2 to 1025"},
        {"too many rows", File(2, 1026, 1, 1.0f, Plain({0, 0, 0, 0}, 0)), "outside 2 to 1025"},
        {"no kinds", File(2, 2, 0, 1.0f, Plain({0, 0, 0, 0}, 0)), "kind count"},
        {"nine kinds", File(2, 2, 9, 1.0f, Plain({0, 0, 0, 0}, 0)), "kind count"},
        {"cell size NaN", File(2, 2, 1, nan, Plain({0, 0, 0, 0}, 0)), "cell size"},
        {"cell size zero", File(2, 2, 1, 0.0f, Plain({0, 0, 0, 0}, 0)), "cell size"},
        {"cell size negative", File(2, 2, 1, -5.0f, Plain({0, 0, 0, 0}, 0)), "cell size"},
        {"cell size huge", File(2, 2, 1, 1e6f, Plain({0, 0, 0, 0}, 0)), "cell size"},
        {"data cut", std::vector<uint8_t>(good.begin(), good.end() - 3), "the header says"},
        {"a byte trailing", with([](auto& b) { b.push_back(0); }), "the header says"},
        {"stream damaged", with([](auto& b) { b[22] ^= 0xFF, b[23] ^= 0x5A; }), "packed data"},
        {"payload short", File(2, 2, 1, 1.0f, std::vector<uint8_t>(16, 0)), "does not hold the grid's size"},
        {"payload long", File(2, 2, 1, 1.0f, std::vector<uint8_t>(18, 0)), "does not hold the grid's size"},
        {"kind beyond", File(2, 2, 2, 1.0f, Plain({0, 0, 0, 0}, 2)), "beyond the kind count"},
        {"height beyond 100 km", File(2, 2, 1, 1.0f, Plain({2000000000, 2000000000, 0, 0}, 0)), "beyond 100 km"},
        {"heights piling up", File(2, 2, 1, 1.0f, Plain({9000000, 9000000, 0, 0}, 0)), "beyond 100 km"},
    };
    for (const Case& c : cases) {
        // The output starts as a 4-column grid, so a decoder that wrote the file's columns before
        // it had finished checking would be noticed.
        HeightGrid out = SmallGrid();
        std::string error;
        EXPECT_FALSE(HeightGridCodec::Decode(c.bytes, out, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(out.columns, 4) << c.what << ": the grid was changed";
    }
}

TEST_F(HeightGridCodecTest, GridsOutsideTheLimitsAreNotWritten) {
    // Every entry breaks a grid that is otherwise valid. Kind 3 is one too many because three
    // kinds are numbered 0 to 2, and a height of 1.0e6 m is 1000 km.
    const std::vector<std::pair<const char*, std::function<void(HeightGrid&)>>> cases = {
        {"too few heights", [](HeightGrid& g) { g.heights.pop_back(); }},
        {"too few kinds", [](HeightGrid& g) { g.kinds.pop_back(); }},
        {"a kind beyond", [](HeightGrid& g) { g.kinds[0] = 3; }},
        {"a height not finite", [](HeightGrid& g) { g.heights[1] = std::numeric_limits<float>::infinity(); }},
        {"a height beyond 100 km", [](HeightGrid& g) { g.heights[1] = 1.0e6f; }},
        {"a cell size of zero", [](HeightGrid& g) { g.cellSize = 0.0f; }},
        {"one row", [](HeightGrid& g) { g.rows = 1; }},
    };
    for (const auto& [what, change] : cases) {
        HeightGrid grid = SmallGrid();
        change(grid);
        EXPECT_THROW(HeightGridCodec::Encode(grid), std::invalid_argument) << what;
    }
}

TEST_F(HeightGridCodecTest, TheMeshHasAVertexPerPointAndASubmeshPerKindFacingUp) {
    const HeightGrid grid = SmallGrid();
    Ref<Mesh> mesh = HeightGridCodec::BuildMesh(grid, "Ground");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->name(), "Ground");
    ASSERT_EQ(mesh->vertexCount(), 12);
    // Vertices follow the order of the heights, so index 7 is row 1, column 3 in a grid of four
    // columns. With cells of 10 m that places it at x = 30 and z = 10.
    EXPECT_EQ(mesh->vertices()[7], Vector3(30.0f, grid.Height(3, 1), 10.0f));
    ASSERT_EQ(mesh->subMeshCount(), 3);
    // Each kind covers two cells, each cell has two triangles and each triangle three indices,
    // which makes 12.
    for (int kind = 0; kind < 3; ++kind) EXPECT_EQ(mesh->GetTriangles(kind).size(), 2u * 2u * 3u) << kind;
    // Each triangle turns clockwise seen from above, as the mesh's own normals say.
    const std::vector<int> triangles = mesh->triangles();
    for (size_t i = 0; i < triangles.size(); i += 3) {
        const Vector3 a = mesh->vertices()[size_t(triangles[i])];
        const Vector3 b = mesh->vertices()[size_t(triangles[i + 1])];
        const Vector3 c = mesh->vertices()[size_t(triangles[i + 2])];
        // The cross product of two edges points up only for the wanted winding; a triangle wound
        // the other way would give a negative y and be culled when seen from above.
        EXPECT_GT(Vector3::Cross(b - a, c - a).y, 0.0f) << i;
    }
    // The ground rises 1 m per 10 m along x and falls 2.5 m per 10 m along z, so a normal's y is
    // about 0.97.
    for (const Vector3& n : mesh->normals()) EXPECT_GT(n.y, 0.9f);
    // The lowest point is column 0 of the last row at 7.345 m, and the highest is column 3 of the
    // first row at 15.345 m.
    EXPECT_NEAR(mesh->bounds.min().y, grid.Height(0, 2), 0.01f);
    EXPECT_NEAR(mesh->bounds.max().y, grid.Height(3, 0), 0.01f);
}

TEST_F(HeightGridCodecTest, ResourcesLoadAHeightsFileAsAMeshAndLogADamagedOne) {
    const std::filesystem::path pack = dataDir() / "pack";
    std::filesystem::create_directories(pack / "ground");
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(pack / "ground" / name, std::ios::binary);
        // Binary mode keeps the bytes as they are on platforms that translate line ends. The
        // stream closes when the lambda returns, so the file is complete before it is loaded.
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write("Good.heights", HeightGridCodec::Encode(SmallGrid()));
    std::vector<uint8_t> bad = HeightGridCodec::Encode(SmallGrid());
    // One missing byte is enough: the packed length in the header no longer matches the file.
    bad.resize(bad.size() - 1);
    write("Bad.heights", bad);
    Application::SetStreamingAssetsPath(pack.string());
    Ref<Mesh> mesh = Resources::Load<Mesh>("ground/Good");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->name(), "Good");
    EXPECT_EQ(mesh->subMeshCount(), 3);
    // The path is given without the extension, and a second load returns the same mesh object
    // instead of building another.
    EXPECT_EQ(Resources::Load<Mesh>("ground/Good"), mesh);
    EXPECT_FALSE(Resources::Load<Mesh>("ground/Bad"));
    EXPECT_EQ(CountLog(LogType::Error, "ground/Bad.heights could not be loaded"), 1);
}

}  // namespace
}  // namespace engine
