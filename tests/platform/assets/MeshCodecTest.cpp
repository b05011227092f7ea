// The compact binary mesh files of the content pack: what they hold, and the broken files a
// loader must refuse with a message instead of reading past the buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/assets/Mesh.h"
#include "platform/assets/MeshCodec.h"
#include "platform/assets/Resources.h"
#include "platform/io/Application.h"
#include "support/PlatformFixture.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// Two triangles in sub-mesh 0 and one in sub-mesh 1, with normals.
MeshCodec::Data Sample() {
    // The uv list stays empty on purpose of the arithmetic below: 15 bytes a vertex covers
    // position and normal only. Adding a list or a vertex here moves kIndicesAt and changes the
    // expected file size.
    MeshCodec::Data data;
    data.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    data.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    data.submeshes = {{0, 2, 1, 0, 3, 2}, {1, 2, 3}};
    return data;
}

TEST(MeshCodecTest, WhatIsWrittenReadsBackTheSame) {
    MeshCodec::Data data = Sample();
    data.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const MeshCodec::Data back = MeshCodec::Decode(MeshCodec::Encode(data));
    // The sizes are asserted before the elements are read, so a short list ends the test instead
    // of being indexed past its end.
    ASSERT_EQ(back.vertices.size(), 4u);
    EXPECT_EQ(back.vertices[2], Vector3(1, 1, 0));
    ASSERT_EQ(back.normals.size(), 4u);
    EXPECT_EQ(back.normals[0], Vector3(0, 0, -1));
    ASSERT_EQ(back.uv.size(), 4u);
    EXPECT_EQ(back.uv[3], Vector2(0, 1));
    ASSERT_EQ(back.submeshes.size(), 2u);
    EXPECT_EQ(back.submeshes[0], (std::vector<int>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(back.submeshes[1], (std::vector<int>{1, 2, 3}));
}

TEST(MeshCodecTest, TheSameDataGivesTheSameBytes) {
    EXPECT_EQ(MeshCodec::Encode(Sample()), MeshCodec::Encode(Sample()));
    // 12 header bytes, two sub-mesh counts, 4 vertices of 12 + 3 bytes, 9 indices of 2.
    EXPECT_EQ(MeshCodec::Encode(Sample()).size(), 12u + 8u + 4u * 15u + 9u * 2u);
}

// Writes v with its low byte first, whatever the byte order of the machine: 5 becomes 5, 0, 0, 0.
// The caller must leave four bytes from at onwards, as nothing is checked here.
void Patch32(Bytes& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Offsets in Sample()'s file.
constexpr size_t kVertexCountAt = 8, kFlagsAt = 10, kSubMeshCountAt = 11, kFirstCountAt = 12, kVerticesAt = 20;
// The indices follow all the vertices: 20 + 4 * 15 = 80.
constexpr size_t kIndicesAt = kVerticesAt + 4 * 15;

// One way to spoil a good file. The function edits the bytes in place, and message is only a part
// of the expected error text, so the rest of the wording may change freely.
struct Fault {
    const char* name;
    std::function<void(Bytes&)> spoil;
    const char* message;
};

TEST(MeshCodecTest, BrokenFilesAreRefusedWithTheirFault) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The values are picked to reach the check they are meant for. 0xFFFFFFFF is a multiple of 3,
    // so it passes the triangle check and must fail on length; added to the second count of 3 in
    // 32 bits it would wrap round to 2. A vertex count of 200 asks for 3000 bytes of vertices from
    // a file of 98. The bad index is written at byte 82, the second index, and 4 is the first
    // number past vertices 0 to 3.
    const std::vector<Fault> faults = {
        {"empty", [](Bytes& b) { b.clear(); }, "ends inside its header"},
        {"cut header", [](Bytes& b) { b.resize(7); }, "ends inside its header"},
        {"other mark", [](Bytes& b) { b[0] = 'X'; }, "not a mesh file"},
        {"newer version", [](Bytes& b) { b[6] = 2; }, "version 2.0"},
        {"no vertices", [](Bytes& b) { b[kVertexCountAt] = 0, b[kVertexCountAt + 1] = 0; }, "no vertices"},
        {"unknown flag", [](Bytes& b) { b[kFlagsAt] |= 8; }, "unknown mesh flags"},
        {"no sub-mesh", [](Bytes& b) { b[kSubMeshCountAt] = 0; }, "1 to 32 sub-meshes"},
        {"too many sub-meshes", [](Bytes& b) { b[kSubMeshCountAt] = 200; }, "1 to 32 sub-meshes"},
        {"cut sub-mesh table", [](Bytes& b) { b.resize(kFirstCountAt + 5); }, "sub-mesh table"},
        {"index count not of triangles", [](Bytes& b) { Patch32(b, kFirstCountAt, 5); }, "not a multiple of 3"},
        {"index count past the end", [](Bytes& b) { Patch32(b, kFirstCountAt, 0xFFFFFFFFu); }, "ends inside"},
        {"cut vertices", [](Bytes& b) { b.resize(kVerticesAt + 20); }, "ends inside its vertex and index data"},
        {"more vertices than written", [](Bytes& b) { b[kVertexCountAt] = 200; }, "ends inside its vertex and index data"},
        {"trailing bytes", [](Bytes& b) { b.push_back(0); }, "1 bytes follow"},
        {"not a number", [nan](Bytes& b) { std::memcpy(&b[kVerticesAt + 4], &nan, 4); }, "not a finite number"},
        {"index past the vertices", [](Bytes& b) { b[kIndicesAt + 2] = 4; }, "names vertex 4 of 4"},
    };
    const Bytes good = MeshCodec::Encode(Sample());
    for (const Fault& fault : faults) {
        // Each fault starts from a fresh copy, so an earlier one cannot hide or cause a later
        // error.
        Bytes bytes = good;
        fault.spoil(bytes);
        // Only MeshFormatError counts as a refusal. An exception of another type leaves the loop
        // and fails the test before the remaining faults are tried.
        try {
            MeshCodec::Decode(bytes);
            ADD_FAILURE() << fault.name << ": read without an error";
        } catch (const MeshFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(fault.message), std::string::npos) << fault.name << ": " << e.what();
        }
    }
}

// Puts mesh files into a pack folder under the fixture's data directory and makes that the
// streaming assets path, so Resources::Load finds them by their path without the extension.
class MeshFileTest : public test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        pack_ = dataDir() / "pack";
        std::filesystem::create_directories(pack_ / "meshes");
        Application::SetStreamingAssetsPath(pack_.string());
    }
    void Write(const std::string& name, const Bytes& bytes) {
        // Binary mode keeps line-end bytes from being translated on some platforms. The stream is
        // a temporary, so the file is flushed and closed by the end of the statement, before a
        // test loads it.
        std::ofstream(pack_ / "meshes" / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                       std::streamsize(bytes.size()));
    }
    std::filesystem::path pack_;
};

TEST_F(MeshFileTest, AMeshFileLoadsAsAMeshWithItsSubMeshesNormalsAndBounds) {
    Write("Panel.mesh", MeshCodec::Encode(Sample()));
    Ref<Mesh> mesh = Resources::Load<Mesh>("meshes/Panel");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->name(), "Panel");
    EXPECT_EQ(mesh->vertexCount(), 4);
    ASSERT_EQ(mesh->subMeshCount(), 2);
    EXPECT_EQ(mesh->GetTriangles(1), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(mesh->normals().size(), 4u);
    EXPECT_EQ(mesh->normals()[3], Vector3(0, 0, -1));
    // The sample carries no bounds, so they have to be worked out from its vertices, which span
    // (0, 0, 0) to (1, 1, 0).
    EXPECT_EQ(mesh->bounds.max(), Vector3(1, 1, 0));
    EXPECT_EQ(Resources::Load<Mesh>("meshes/Panel"), mesh) << "loaded once and shared";
}

TEST_F(MeshFileTest, AMeshFileWithoutNormalsGetsThemFromItsTriangles) {
    MeshCodec::Data data = Sample();
    data.normals.clear();
    Write("Bare.mesh", MeshCodec::Encode(data));
    Ref<Mesh> mesh = Resources::Load<Mesh>("meshes/Bare");
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->normals().size(), 4u);
    // The quad lies flat in the XY plane, so z is 1 or -1 depending on the winding; only its size
    // is checked.
    EXPECT_NEAR(std::abs(mesh->normals()[0].z), 1.0f, 1e-5f);
}

TEST_F(MeshFileTest, ABrokenMeshFileLoadsNothingAndNamesItsFault) {
    Bytes bytes = MeshCodec::Encode(Sample());
    // Cuts 98 bytes to 97, which leaves the last two-byte index half written.
    bytes.resize(bytes.size() - 1);
    Write("Cut.mesh", bytes);
    EXPECT_FALSE(Resources::Load<Mesh>("meshes/Cut"));
    EXPECT_EQ(CountLog(LogType::Error, "not a readable mesh"), 1);
    EXPECT_EQ(CountLog(LogType::Error, "Cut.mesh"), 1);
}

}  // namespace
}  // namespace engine
