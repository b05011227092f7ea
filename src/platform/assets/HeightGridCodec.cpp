/*
 * Packs a height grid into a small binary file, reads one back and turns a grid into a mesh.
 * Encode and Decode mirror each other: heights become whole centimetres, then differences between
 * neighbours, then a zlib stream behind a fixed header, so a format change on one side needs the
 * same change on the other. Both pass the counts and cell size through ShapeProblem before they
 * size a buffer. BuildMesh does no checks of its own and relies on a grid such as Decode yields.
 */
#include "platform/assets/HeightGridCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/assets/Mesh.h"

namespace engine {
namespace {

constexpr char kMagic[4] = {'L', 'H', 'H', 'G'};
constexpr uint16_t kVersion = 1;
// Adds up to 20: magic at offset 0, version at 4, columns at 6, rows at 8, kind count at 10, a
// zero byte at 11, cell size at 12 and packed size at 16. Decode reads by these offsets.
constexpr size_t kHeaderBytes = 4 + 2 + 2 + 2 + 1 + 1 + 4 + 4;
constexpr int64_t kMaxCentimetres = int64_t(HeightGridCodec::kMaxHeight) * 100;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Why a grid's counts or cell size are out of bounds; empty when they are within.
std::string ShapeProblem(int columns, int rows, float cellSize, int kindCount) {
    // These limits also cap the memory Decode asks for: 1025 x 1025 vertices unpack to 1025 * 1025
    // * 4 + 1024 * 1024 = 5251076 bytes.
    if (columns < HeightGridCodec::kMinVertices || columns > HeightGridCodec::kMaxVertices ||
        rows < HeightGridCodec::kMinVertices || rows > HeightGridCodec::kMaxVertices) {
        return "a grid of " + std::to_string(columns) + " x " + std::to_string(rows) + " vertices is outside 2 to 1025";
    }
    if (!std::isfinite(cellSize) || cellSize <= 0.0f || cellSize > HeightGridCodec::kMaxCellSize) {
        return "the cell size is not a length above 0 and up to 1000 m";
    }
    if (kindCount < 1 || kindCount > HeightGridCodec::kMaxKinds) return "the kind count is not 1 to 8";
    return {};
}

size_t CellCount(int columns, int rows) { return size_t(columns - 1) * size_t(rows - 1); }

}  // namespace

std::vector<uint8_t> HeightGridCodec::Encode(const HeightGrid& grid) {
    if (std::string problem = ShapeProblem(grid.columns, grid.rows, grid.cellSize, grid.kindCount); !problem.empty()) {
        throw std::invalid_argument("height grid: " + problem);
    }
    const size_t vertices = size_t(grid.columns) * size_t(grid.rows);
    const size_t cells = CellCount(grid.columns, grid.rows);
    if (grid.heights.size() != vertices || grid.kinds.size() != cells) {
        throw std::invalid_argument("height grid: the heights or kinds do not match the grid's size");
    }
    std::vector<uint8_t> plain;
    plain.reserve(vertices * 4 + cells);
    std::vector<int32_t> centimetres(vertices);
    for (size_t i = 0; i < vertices; ++i) {
        const float h = grid.heights[i];
        if (!std::isfinite(h) || std::fabs(h) > kMaxHeight) throw std::invalid_argument("height grid: a height is out of bounds");
        // At most 10000000 either way, so both the value and the difference of two of them fit an
        // int32.
        centimetres[i] = int32_t(std::lround(double(h) * 100.0));
    }
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            const size_t i = size_t(row) * size_t(grid.columns) + size_t(column);
            // Steps between neighbours are small numbers where the ground is smooth, which packs
            // better than full heights. A first row of 1.50 and 1.75 m gives 150 and 25; a next
            // row starting at 1.40 m gives -10, counted from the 150 that began the first row.
            const int32_t before = column > 0 ? centimetres[i - 1] : row > 0 ? centimetres[i - size_t(grid.columns)] : 0;
            Put32(plain, uint32_t(centimetres[i] - before));
        }
    }
    for (uint8_t kind : grid.kinds) {
        if (kind >= grid.kindCount) throw std::invalid_argument("height grid: a cell's kind is beyond the kind count");
        plain.push_back(kind);
    }
    // compressBound gives room for the worst case; compress2 then overwrites packedSize with the
    // real length, to which the buffer is cut.
    uLongf packedSize = compressBound(uLong(plain.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, plain.data(), uLong(plain.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("height grid: the packer failed");
    }
    packed.resize(packedSize);
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    Put16(out, kVersion);
    Put16(out, uint16_t(grid.columns));
    Put16(out, uint16_t(grid.rows));
    out.push_back(uint8_t(grid.kindCount));
    out.push_back(0);
    uint32_t cellBits = 0;
    std::memcpy(&cellBits, &grid.cellSize, 4);
    Put32(out, cellBits);
    Put32(out, uint32_t(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

bool HeightGridCodec::Decode(std::span<const uint8_t> bytes, HeightGrid& out, std::string& error) {
    if (bytes.size() < kHeaderBytes) return error = "shorter than a height grid's header", false;
    const uint8_t* p = bytes.data();
    if (std::memcmp(p, kMagic, 4) != 0) return error = "not a height grid", false;
    if (const uint16_t version = Get16(p + 4); version != kVersion) {
        return error = "height grid version " + std::to_string(version) + " is not known", false;
    }
    const int columns = Get16(p + 6);
    const int rows = Get16(p + 8);
    const int kindCount = p[10];
    const uint32_t cellBits = Get32(p + 12);
    float cellSize = 0.0f;
    std::memcpy(&cellSize, &cellBits, 4);
    if (std::string problem = ShapeProblem(columns, rows, cellSize, kindCount); !problem.empty()) {
        return error = problem, false;
    }
    const uint32_t packedSize = Get32(p + 16);
    // The match must be exact, so a cut-off file and one with extra bytes at the end are both
    // refused before unpacking.
    if (packedSize != bytes.size() - kHeaderBytes) {
        return error = "the packed data holds " + std::to_string(bytes.size() - kHeaderBytes) + " bytes, the header says " +
                       std::to_string(packedSize),
               false;
    }
    const size_t vertices = size_t(columns) * size_t(rows);
    const size_t cells = CellCount(columns, rows);
    const size_t expected = vertices * 4 + cells;
    // One byte more than expected, so that a stream holding more is seen as such.
    std::vector<uint8_t> plain(expected + 1);
    uLongf plainSize = uLongf(plain.size());
    const int status = uncompress(plain.data(), &plainSize, p + kHeaderBytes, uLong(packedSize));
    // A stream one byte too long still ends with Z_OK and is caught by its size; a longer one does
    // not fit the buffer and gives Z_BUF_ERROR. Both get the size message, other statuses the
    // damage message.
    if (status != Z_OK || plainSize != expected) {
        return error = status == Z_OK || status == Z_BUF_ERROR ? "the packed data does not hold the grid's size"
                                                               : "the packed data is damaged",
               false;
    }
    HeightGrid grid;
    grid.columns = columns;
    grid.rows = rows;
    grid.cellSize = cellSize;
    grid.kindCount = kindCount;
    grid.heights.resize(vertices);
    std::vector<int64_t> centimetres(vertices);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const size_t i = size_t(row) * size_t(columns) + size_t(column);
            const int64_t before = column > 0 ? centimetres[i - 1] : row > 0 ? centimetres[i - size_t(columns)] : 0;
            // The int32 cast brings back negative steps. The sum is taken in 64 bits because a
            // damaged file can hold any step, and the bounds check keeps each running value small
            // enough for the next addition.
            const int64_t value = before + int64_t(int32_t(Get32(plain.data() + i * 4)));
            if (value > kMaxCentimetres || value < -kMaxCentimetres) {
                return error = "a height lies beyond 100 km", false;
            }
            centimetres[i] = value;
            // Even near 100 km the float lies within 0.4 cm of the value, so encoding the grid
            // again gives the same centimetres.
            grid.heights[i] = float(double(value) / 100.0);
        }
    }
    // A 3 x 2 grid has its 6 heights in bytes 0 to 23 and its 2 kinds in bytes 24 and 25.
    grid.kinds.assign(plain.begin() + std::ptrdiff_t(vertices * 4), plain.begin() + std::ptrdiff_t(expected));
    for (uint8_t kind : grid.kinds) {
        if (kind >= kindCount) return error = "a cell's kind " + std::to_string(kind) + " is beyond the kind count", false;
    }
    out = std::move(grid);
    return true;
}

Ref<Mesh> HeightGridCodec::BuildMesh(const HeightGrid& grid, const std::string& name) {
    Ref<Mesh> mesh = Object::Create<Mesh>();
    mesh->SetName(name);
    const int columns = grid.columns, rows = grid.rows;
    const float cell = grid.cellSize;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    vertices.reserve(size_t(columns) * size_t(rows));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            vertices.emplace_back(float(column) * cell, grid.Height(column, row), float(row) * cell);
            // The slope from the neighbours on each side (one side at the edges).
            const int left = std::max(column - 1, 0), right = std::min(column + 1, columns - 1);
            const int back = std::max(row - 1, 0), front = std::min(row + 1, rows - 1);
            // The span is 2 cells inside the grid and 1 at an edge, and not 0 as long as there are
            // at least 2 vertices each way. Neighbours at 1 and 3 m with 2 m cells give (3 - 1) /
            // 4 = 0.5.
            const float dx = (grid.Height(right, row) - grid.Height(left, row)) / (float(right - left) * cell);
            const float dz = (grid.Height(column, front) - grid.Height(column, back)) / (float(front - back) * cell);
            normals.push_back(Vector3(-dx, 1.0f, -dz).normalized());
            uv.emplace_back(float(column), float(row));
        }
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetUV(std::move(uv));
    std::vector<std::vector<int>> triangles(size_t(grid.kindCount));
    for (int row = 0; row + 1 < rows; ++row) {
        for (int column = 0; column + 1 < columns; ++column) {
            const int a = row * columns + column;  // (x, z)
            const int b = a + columns;             // (x, z + 1)
            // Kinds lie in rows of columns - 1, so from the second row on a cell's index differs
            // from a. The kind picks the list directly and must be below kindCount, which Encode
            // and Decode both check.
            auto& list = triangles[grid.kinds[size_t(row) * size_t(columns - 1) + size_t(column)]];
            // With 3 columns the first cell has a = 0 and b = 3 and gives 0, 3, 4 and 0, 4, 1.
            // Reversing this corner order would turn the faces downward.
            list.insert(list.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    }
    mesh->SetSubMeshCount(grid.kindCount);
    // A kind without cells still gets its empty list, so submesh numbers stay equal to kinds.
    for (int kind = 0; kind < grid.kindCount; ++kind) mesh->SetTriangles(std::move(triangles[size_t(kind)]), kind, false);
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace engine
