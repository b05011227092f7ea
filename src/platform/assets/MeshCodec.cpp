/*
 * Turns a mesh file's bytes into vertex, normal, uv and index lists and back. Decode works front
 * to back: header, sub-mesh table, a size check that must match the remaining bytes exactly, then
 * the data itself. Cursor's plain reads do not check bounds, so Need or that size check has to
 * come before them. Encode writes the sections in the order Decode reads them, with the Put
 * helpers mirroring the reads. Format faults are thrown as MeshFormatError, so no partial result
 * is returned.
 */
#include "platform/assets/MeshCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace engine {
namespace {

// An array of single characters, so no terminating zero ends up in the file. These 6 bytes, two of
// version, two of vertex count, one of flags and one of sub-mesh count make up kHeaderBytes, 12.
constexpr char kMagic[6] = {'L', 'H', 'M', 'E', 'S', 'H'};
constexpr uint8_t kVersion = 1;

class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    void Need(std::size_t count, const char* what) const {
        if (bytes_.size() - at_ < count) {
            throw MeshFormatError(std::string("the file ends inside its ") + what + " (" + std::to_string(count) +
                                  " bytes needed, " + std::to_string(bytes_.size() - at_) + " left)");
        }
    }
    uint8_t U8() { return bytes_[at_++]; }
    uint16_t U16() {
        const uint16_t v = uint16_t(bytes_[at_] | (bytes_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }
    uint32_t U32() {
        // Each byte is widened before shifting: it would otherwise become an int, and a top byte
        // of 0x80 or more shifted by 24 would run into the sign bit.
        const uint32_t v = uint32_t(bytes_[at_]) | uint32_t(bytes_[at_ + 1]) << 8 | uint32_t(bytes_[at_ + 2]) << 16 |
                           uint32_t(bytes_[at_ + 3]) << 24;
        at_ += 4;
        return v;
    }
    float F32(const char* what) {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) throw MeshFormatError(std::string("a ") + what + " is not a finite number");
        return v;
    }
    // Maps 127 to 1 and -127 to -1. -128 comes out at about -1.008, which Decode evens out by
    // normalising.
    float Unit() { return float(int8_t(U8())) / 127.0f; }
    std::size_t left() const { return bytes_.size() - at_; }

private:
    std::span<const uint8_t> bytes_;
    std::size_t at_ = 0;
};

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFFu);
    Put16(out, v >> 16);
}
void PutF32(std::vector<uint8_t>& out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Put32(out, bits);
}
void PutUnit(std::vector<uint8_t>& out, float v) {
    // Clamping first keeps the product within -127 to 127, so it fits the int8_t. 0.5 gives 63.5,
    // rounds to 64 and reads back as about 0.504.
    out.push_back(uint8_t(int8_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f))));
}

}  // namespace

MeshCodec::Data MeshCodec::Decode(std::span<const uint8_t> bytes) {
    Cursor in(bytes);
    in.Need(kHeaderBytes, "header");
    for (char c : kMagic) {
        if (in.U8() != uint8_t(c)) throw MeshFormatError("not a mesh file (no LHMESH mark)");
    }
    const uint8_t major = in.U8(), minor = in.U8();
    // A differing minor number is accepted; it appears in the message alone.
    if (major != kVersion) {
        throw MeshFormatError("mesh file version " + std::to_string(major) + "." + std::to_string(minor) +
                              " is not supported");
    }
    const uint32_t vertexCount = in.U16();
    const uint8_t flags = in.U8();
    const uint32_t submeshCount = in.U8();
    if (vertexCount == 0) throw MeshFormatError("the mesh has no vertices");
    // Flags 5, for example, holds bit 4 and is refused, since nothing below knows what data such a
    // bit would announce.
    if (flags & ~uint8_t(kNormals | kUv)) throw MeshFormatError("unknown mesh flags " + std::to_string(flags));
    if (submeshCount == 0 || submeshCount > uint32_t(kMaxSubMeshes)) {
        throw MeshFormatError("a mesh has 1 to " + std::to_string(kMaxSubMeshes) + " sub-meshes, not " +
                              std::to_string(submeshCount));
    }
    in.Need(std::size_t(submeshCount) * 4, "sub-mesh table");
    std::vector<uint32_t> indexCounts;
    // 64 bits wide, because the u32 counts of up to 32 sub-meshes can add up past 32 bits.
    uint64_t totalIndices = 0;
    for (uint32_t s = 0; s < submeshCount; ++s) {
        const uint32_t count = in.U32();
        if (count % 3 != 0) {
            throw MeshFormatError("sub-mesh " + std::to_string(s) + " has " + std::to_string(count) +
                                  " indices, not a multiple of 3");
        }
        indexCounts.push_back(count);
        totalIndices += count;
    }
    // Three vertices with normals and uv and one triangle give 36 + 9 + 24 + 6 = 75 bytes. Because
    // this must equal what is left, the unchecked reads below stay inside the buffer and the
    // reserve calls stay in proportion to the file.
    const uint64_t expected = uint64_t(vertexCount) * 12 + ((flags & kNormals) ? uint64_t(vertexCount) * 3 : 0) +
                              ((flags & kUv) ? uint64_t(vertexCount) * 8 : 0) + totalIndices * 2;
    if (expected > in.left()) {
        throw MeshFormatError("the file ends inside its vertex and index data (" + std::to_string(expected) +
                              " bytes needed, " + std::to_string(in.left()) + " left)");
    }
    if (expected < in.left()) {
        throw MeshFormatError(std::to_string(in.left() - expected) + " bytes follow the mesh data");
    }
    Data data;
    data.vertices.reserve(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        // Separate declarators run left to right; as arguments of one call the three reads could
        // happen in another order and swap the axes.
        const float x = in.F32("vertex coordinate"), y = in.F32("vertex coordinate"), z = in.F32("vertex coordinate");
        data.vertices.emplace_back(x, y, z);
    }
    if (flags & kNormals) {
        data.normals.reserve(vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i) {
            const float x = in.Unit(), y = in.Unit(), z = in.Unit();
            // Rounding to i8 shifts the length: (0.6, 0.8, 0) is stored as 76 and 102 and reads
            // back about 1.002 long.
            data.normals.push_back(Vector3(x, y, z).normalized());
        }
    }
    if (flags & kUv) {
        data.uv.reserve(vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i) {
            const float u = in.F32("uv coordinate"), v = in.F32("uv coordinate");
            data.uv.emplace_back(u, v);
        }
    }
    for (uint32_t s = 0; s < submeshCount; ++s) {
        std::vector<int> indices;
        indices.reserve(indexCounts[s]);
        for (uint32_t i = 0; i < indexCounts[s]; ++i) {
            const uint32_t index = in.U16();
            if (index >= vertexCount) {
                throw MeshFormatError("index " + std::to_string(i) + " of sub-mesh " + std::to_string(s) + " names vertex " +
                                      std::to_string(index) + " of " + std::to_string(vertexCount));
            }
            indices.push_back(int(index));
        }
        data.submeshes.push_back(std::move(indices));
    }
    return data;
}

std::vector<uint8_t> MeshCodec::Encode(const Data& data) {
    if (data.vertices.empty() || data.vertices.size() > 0xFFFFu) throw MeshFormatError("a mesh file holds 1 to 65535 vertices");
    if (data.submeshes.empty() || data.submeshes.size() > size_t(kMaxSubMeshes)) {
        throw MeshFormatError("a mesh file holds 1 to 32 sub-meshes");
    }
    // The flags follow from which lists are filled, and the loops below write nothing for an empty
    // one, so flags and sections agree.
    const bool normals = !data.normals.empty(), uv = !data.uv.empty();
    if ((normals && data.normals.size() != data.vertices.size()) || (uv && data.uv.size() != data.vertices.size())) {
        throw MeshFormatError("a per-vertex list has another length than the vertices");
    }
    std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
    out.push_back(kVersion);
    out.push_back(0);
    Put16(out, uint32_t(data.vertices.size()));
    out.push_back(uint8_t((normals ? kNormals : 0) | (uv ? kUv : 0)));
    out.push_back(uint8_t(data.submeshes.size()));
    for (const auto& indices : data.submeshes) Put32(out, uint32_t(indices.size()));
    for (const Vector3& v : data.vertices) PutF32(out, v.x), PutF32(out, v.y), PutF32(out, v.z);
    for (const Vector3& n : data.normals) PutUnit(out, n.x), PutUnit(out, n.y), PutUnit(out, n.z);
    for (const Vector2& t : data.uv) PutF32(out, t.x), PutF32(out, t.y);
    for (const auto& indices : data.submeshes) {
        for (int index : indices) {
            // Checked while writing; a throw here drops the partly filled out. The largest index
            // that passes, 65534, fits the u16.
            if (index < 0 || size_t(index) >= data.vertices.size()) throw MeshFormatError("an index names no vertex");
            Put16(out, uint32_t(index));
        }
    }
    return out;
}

}  // namespace engine
