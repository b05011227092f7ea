// The collider bodies, written out from their layouts, and reading them back.
#include <gtest/gtest.h>

#include "SaveTestUtil.h"
#include "game/Platform.h"
#include "game/save/ColliderSaveHandlers.h"
#include "platform/assets/Mesh.h"

namespace longhaul::test {
namespace {

// Each test writes a collider to memory, compares the bytes with a layout spelled out by hand,
// then reads them back. Multi-byte values are little-endian.
class ColliderSaveHandlersTest : public SaveTest {
protected:
    // T selects the handler, so callers pass the Ref in its declared type. The bytes are the bare
    // body, without a tag or file around it.
    template <class T>
    static Bytes Body(const T& value) {
        SaveWriter writer(Memory());
        writer.Write(value);
        return MemoryBytes(writer);
    }
    // A collider cannot stand alone here: it is added as a component to a new object of the given
    // name.
    template <class C>
    static Ref<C> On(const char* name) {
        return GameObject::Create(name)->AddComponent<C>();
    }
};

// The count of 3 is the number of fields that follow, so the body is 1 + 12 + 12 + 1 = 26 bytes. A
// 0.5 is stored as 00 00 00 3F.
TEST_F(ColliderSaveHandlersTest, BoxIsItsCountCentreSizeAndTriggerFlag) {
    Ref<BoxCollider> box = On<BoxCollider>("Crate");
    box->SetCenter(Vector3(0, 0.5f, 0));
    box->SetSize(Vector3(1, 1, 1));
    const Bytes bytes = Body(box);
    EXPECT_EQ(ToHex(bytes), ToHex(Hex("03"
                                      "00 00 00 00 00 00 00 3F 00 00 00 00"    // centre
                                      "00 00 80 3F 00 00 80 3F 00 00 80 3F"    // size
                                      "00")));                                  // isTrigger
    EXPECT_EQ(bytes.size(), 26u);

    SaveReader reader(bytes, Memory());
    Ref<BoxCollider> read = reader.Read<Ref<BoxCollider>>();
    ASSERT_TRUE(read);
    // A plain Read builds a new collider, whereas ReadInto below fills the one it is given.
    EXPECT_NE(read, box);
    EXPECT_EQ(read->center(), Vector3(0, 0.5f, 0));
    EXPECT_EQ(read->size(), Vector3(1, 1, 1));
    EXPECT_EQ(reader.BytesLeft(), 0);

    // A count of 2 sets centre and size and leaves the trigger flag as it was.
    Bytes prefix = bytes;
    prefix[0] = 2;
    // Dropping the trigger byte leaves 25 bytes, just what a count of 2 covers, so a reader that
    // went on to a third field would run past the end.
    prefix.pop_back();
    Ref<BoxCollider> target = On<BoxCollider>("Target");
    // The stored flag was 0, so starting from true shows that the flag is left alone and not
    // reset.
    target->SetIsTrigger(true);
    SaveReader partial(prefix, Memory());
    partial.ReadInto(target);
    EXPECT_EQ(target->center(), Vector3(0, 0.5f, 0));
    EXPECT_TRUE(target->isTrigger());
    EXPECT_EQ(partial.BytesLeft(), 0);
}

// A capsule has five fields, with the direction as a four-byte integer and the trigger as one
// byte. A sphere has three: centre, radius and trigger, 1 + 12 + 4 + 1 = 18 bytes.
TEST_F(ColliderSaveHandlersTest, CapsuleAndSphereBodies) {
    Ref<CapsuleCollider> capsule = On<CapsuleCollider>("Capsule");
    capsule->SetCenter(Vector3(0, 1, 0));
    capsule->SetRadius(0.25f);
    capsule->SetHeight(3);
    capsule->SetDirection(2);
    capsule->SetIsTrigger(true);
    const Bytes capsuleBytes = Body(capsule);
    EXPECT_EQ(ToHex(capsuleBytes), ToHex(Hex("05"
                                             "00 00 00 00 00 00 80 3F 00 00 00 00"  // centre
                                             "00 00 80 3E 00 00 40 40"              // radius, height
                                             "02 00 00 00 01")));                   // direction, trigger
    SaveReader capsuleReader(capsuleBytes, Memory());
    Ref<CapsuleCollider> readCapsule = capsuleReader.Read<Ref<CapsuleCollider>>();
    ASSERT_TRUE(readCapsule);
    EXPECT_EQ(readCapsule->center(), Vector3(0, 1, 0));
    EXPECT_EQ(readCapsule->radius(), 0.25f);
    EXPECT_EQ(readCapsule->height(), 3.0f);
    EXPECT_EQ(readCapsule->direction(), 2);
    EXPECT_TRUE(readCapsule->isTrigger());
    EXPECT_EQ(capsuleReader.BytesLeft(), 0);

    Ref<SphereCollider> sphere = On<SphereCollider>("Sphere");
    sphere->SetCenter(Vector3(1, 0, 0));
    sphere->SetRadius(2);
    sphere->SetIsTrigger(true);
    const Bytes sphereBytes = Body(sphere);
    EXPECT_EQ(ToHex(sphereBytes), ToHex(Hex("03 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 40 01")));
    // The sphere is read into an existing collider, where the capsule above was read as a new one,
    // so both ways of reading are covered.
    Ref<SphereCollider> target = On<SphereCollider>("Target");
    SaveReader sphereReader(sphereBytes, Memory());
    sphereReader.ReadInto(target);
    EXPECT_EQ(target->center(), Vector3(1, 0, 0));
    EXPECT_EQ(target->radius(), 2.0f);
    EXPECT_TRUE(target->isTrigger());
    EXPECT_EQ(sphereReader.BytesLeft(), 0);
}

// The first byte here says only whether a body follows; it is not a field count. Each path is a
// point count and then two floats per point, so the three points take 4 + 24 bytes.
TEST_F(ColliderSaveHandlersTest, PolygonIsAFlagAndItsPathsAndAZeroFlagLeavesTheTarget) {
    Ref<PolygonCollider2D> polygon = On<PolygonCollider2D>("Sign");
    polygon->SetIsTrigger(true);
    polygon->offset = Vector2(1, 2);
    polygon->paths = {{Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)}};
    const Bytes bytes = Body(polygon);
    EXPECT_EQ(ToHex(bytes), ToHex(Hex("01 01"                     // presence, isTrigger
                                      "00 00 80 3F 00 00 00 40"   // offset
                                      "00 01 00 00 00"            // usedByEffector, one path
                                      "03 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F 00 00 00 00"
                                      "00 00 00 00 00 00 80 3F")));
    SaveReader reader(bytes, Memory());
    Ref<PolygonCollider2D> read = reader.Read<Ref<PolygonCollider2D>>();
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isTrigger());
    EXPECT_EQ(read->offset, Vector2(1, 2));
    EXPECT_EQ(read->paths, polygon->paths);
    EXPECT_EQ(reader.BytesLeft(), 0);

    Ref<PolygonCollider2D> untouched = On<PolygonCollider2D>("Untouched");
    untouched->offset = Vector2(5, 5);
    SaveReader empty(Hex("00"), Memory());
    // The whole input is one zero byte, so the reader must stop there and keep the offset of 5, 5.
    empty.ReadInto(untouched);
    EXPECT_EQ(untouched->offset, Vector2(5, 5));
    EXPECT_FALSE(untouched->isTrigger());
}

// The body nests a full mesh body between the field count of 4 and the three closing bytes.
// Writing it also changes the writer's own settings, which affects meshes written later by the
// same writer.
TEST_F(ColliderSaveHandlersTest, AMeshColliderTurnsTheWritersTangentsOff) {
    Ref<Mesh> mesh = Object::Create<Mesh>();
    mesh->SetVertices({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)});
    mesh->SetTriangles({0, 1, 2});
    Ref<MeshCollider> collider = On<MeshCollider>("Rock");
    collider->SetSharedMesh(mesh);
    collider->SetConvex(true);

    SaveSettings settings = Memory();
    // With every optional list off, the nested mesh is reduced to its flags, vertices and
    // triangles, which keeps the expected bytes short.
    for (bool* flag : {&settings.saveNormals, &settings.saveUV, &settings.saveUV2, &settings.saveTangents,
                       &settings.saveSubmeshes, &settings.saveSkinning, &settings.saveColors}) {
        *flag = false;
    }
    SaveWriter plain(settings);
    plain.Write(collider);
    const Bytes bytes = MemoryBytes(plain);
    EXPECT_EQ(ToHex(bytes), ToHex(Hex("04"
                                      "07 00 00 00 00 00 00 00"  // mesh flags
                                      "03 00 00 00"
                                      "00 00 00 00 00 00 00 00 00 00 00 00"
                                      "00 00 80 3F 00 00 00 00 00 00 00 00"
                                      "00 00 00 00 00 00 80 3F 00 00 00 00"  // vertices
                                      "03 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00"  // triangles
                                      "01 00 00")));  // convex, reserved, isTrigger

    Ref<MeshCollider> target = On<MeshCollider>("Target");
    // The reader gets the default settings, not the ones used for writing: the flags stored in the
    // mesh body tell it which lists to expect.
    SaveReader reader(bytes, Memory());
    reader.ReadInto(target);
    ASSERT_TRUE(target->sharedMesh());
    EXPECT_EQ(target->sharedMesh()->vertices(), mesh->vertices());
    EXPECT_TRUE(target->convex());
    EXPECT_FALSE(target->isTrigger());
    EXPECT_EQ(reader.BytesLeft(), 0);

    // With the default settings a mesh written after the collider carries no tangents.
    SaveWriter writer(Memory());
    ASSERT_TRUE(writer.settings().saveTangents);
    writer.Write(collider);
    EXPECT_FALSE(writer.settings().saveTangents);
    // Marks where the second mesh begins. Taking the bytes midway does not end the writer, so the
    // next write is appended after them.
    const std::size_t before = MemoryBytes(writer).size();
    writer.Write(mesh);
    const Bytes all = MemoryBytes(writer);
    // Guards the two indexed reads below. The byte at before is the flag count, so before + 4 is
    // the fourth flag.
    ASSERT_GT(all.size(), before + 4);
    EXPECT_EQ(all[before], 7);
    EXPECT_EQ(all[before + 4], 0) << "the tangents flag";

    // This collider was never given a mesh, and writing it throws instead of storing an empty one.
    Ref<MeshCollider> bare = On<MeshCollider>("Bare");
    SaveWriter failing(Memory());
    EXPECT_THROW(failing.Write(bare), NullReferenceException);
}

}  // namespace
}  // namespace longhaul::test
