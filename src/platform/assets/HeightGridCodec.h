#pragma once
// A height grid: a regular grid of ground heights with a surface kind per cell, stored in a small
// binary file ("*.heights") and read as a Mesh whose submeshes are the kinds (one material each).
//
// The file, little-endian: the four bytes "LHHG", a uint16 version (1), uint16 columns and rows
// (vertices along x and z), a uint8 kind count, a uint8 zero, a float32 cell size (m) and a
// uint32 byte count of the rest, a zlib stream. Unpacked it holds, in row order (z outer, x
// inner), each vertex's height in whole centimetres as an int32 step from the vertex before it
// (the first of a row from the first of the row below), then one uint8 kind per cell.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace engine {

class Mesh;

struct HeightGrid {
    int columns = 0;  // vertices along x
    int rows = 0;     // vertices along z
    float cellSize = 1.0f;
    int kindCount = 1;
    // columns * rows heights (m), row by row from z = 0, each row from x = 0.
    std::vector<float> heights;
    // (columns - 1) * (rows - 1) kinds below kindCount, in the same order.
    std::vector<uint8_t> kinds;

    float Height(int column, int row) const { return heights[size_t(row) * size_t(columns) + size_t(column)]; }
};

class HeightGridCodec {
public:
    static constexpr int kMinVertices = 2;
    static constexpr int kMaxVertices = 1025;
    static constexpr int kMaxKinds = 8;
    static constexpr float kMaxCellSize = 1000.0f;
    // Heights beyond this many metres from zero are refused.
    static constexpr float kMaxHeight = 100000.0f;

    // The file's bytes; heights are rounded to whole centimetres. Throws std::invalid_argument
    // on a grid outside the limits above (counts, cell size, heights, kinds) and
    // std::runtime_error when the packer fails. The same grid gives the same bytes.
    static std::vector<uint8_t> Encode(const HeightGrid& grid);
    // False with the reason on a malformed, truncated or oversized file; `out` is untouched then.
    static bool Decode(std::span<const uint8_t> bytes, HeightGrid& out, std::string& error);

    // The grid as a mesh with its corner at the origin: vertices at (column * cellSize, height,
    // row * cellSize) with smooth normals and uvs of one unit per cell size; one submesh per
    // kind holding the two upward-facing triangles of each of its cells.
    static Ref<Mesh> BuildMesh(const HeightGrid& grid, const std::string& name);
};

}  // namespace engine
