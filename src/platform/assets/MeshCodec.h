#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace engine {

// A malformed or unsupported mesh file; the message names the fault.
class MeshFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The content pack's compact binary mesh (".mesh"), little-endian throughout:
//   "LHMESH" and two bytes of version (1, 0)
//   u16 vertex count (1..65535), u8 flags (1: normals, 2: uv), u8 sub-mesh count (1..32)
//   u32 index count per sub-mesh (each a multiple of 3)
//   vertices as three f32 each; normals as three i8 each (value / 127); uv as two f32 each
//   the indices of every sub-mesh, one after the other, as u16
// Nothing may follow. Every count is checked against the buffer before anything is read, every
// float must be finite and every index must name a vertex.
class MeshCodec {
public:
    static constexpr std::size_t kHeaderBytes = 12;
    static constexpr int kMaxSubMeshes = 32;
    static constexpr uint8_t kNormals = 1;
    static constexpr uint8_t kUv = 2;

    struct Data {
        std::vector<Vector3> vertices;
        std::vector<Vector3> normals;  // empty without the normals flag
        std::vector<Vector2> uv;       // empty without the uv flag
        std::vector<std::vector<int>> submeshes;
    };

    // Throws MeshFormatError.
    static Data Decode(std::span<const uint8_t> bytes);
    // The file for the data (the writer of the tests and tools; normals are rounded to the i8 form).
    static std::vector<uint8_t> Encode(const Data& data);
};

}  // namespace engine
