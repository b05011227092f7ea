/*
 * Writes collider components to a save stream and reads them back. Box, capsule, mesh and sphere
 * put a property count first and then their values in a fixed order; the reader's switch index is
 * the position in that order, so both sides must change together. ReadTyped creates a component
 * and hands it to ReadIntoTyped, which can also fill an existing one. The polygon handler differs:
 * its first byte is a yes or no flag, and a list of paths ends its data.
 */
#include "game/save/ColliderSaveHandlers.h"

#include <vector>

#include "game/Platform.h"
#include "game/save/EngineObjectSaveHandlers.h"
#include "game/save/SaveReader.h"
#include "game/save/SaveWriter.h"
#include "platform/math/Vector2.h"

namespace longhaul {

namespace {

// Called before the first byte is read, so a null target throws with the reader still at the start
// of the collider's data.
template <class T>
T& Target(Ref<T>& target) {
    if (!target) throw NullReferenceException("Object reference not set to an instance of an object");
    return *target;
}

}  // namespace

// --- BoxCollider -------------------------------------------------------------------------------

BoxColliderSaveHandler::BoxColliderSaveHandler() : TypedSaveHandler(kKey, "BoxCollider") {}

void BoxColliderSaveHandler::WriteTyped(const Ref<BoxCollider>& value, SaveWriter& writer) const {
    const BoxCollider& box = *value;
    writer.WriteByte(kPropertyCount);
    writer.Write(box.center());
    writer.Write(box.size());
    writer.WriteBool(box.isTrigger());
}

Ref<BoxCollider> BoxColliderSaveHandler::ReadTyped(SaveReader& reader) const {
    Ref<BoxCollider> box = CreateComponent<BoxCollider>();
    ReadIntoTyped(reader, box);
    return box;
}

// A shorter stored count is accepted: with 2, center and size are set and isTrigger keeps the
// value the target already had. A larger count stops at kPropertyCount, leaving the values beyond
// it unread in the stream.
void BoxColliderSaveHandler::ReadIntoTyped(SaveReader& reader, Ref<BoxCollider>& target) const {
    BoxCollider& box = Target(target);
    const uint8_t count = reader.ReadByte();
    for (uint8_t i = 0; i < count && i < kPropertyCount; ++i) {
        switch (i) {
            case 0: box.SetCenter(reader.Read<Vector3>()); break;
            case 1: box.SetSize(reader.Read<Vector3>()); break;
            case 2: box.SetIsTrigger(reader.ReadBool()); break;
        }
    }
}

// --- CapsuleCollider ---------------------------------------------------------------------------

CapsuleColliderSaveHandler::CapsuleColliderSaveHandler() : TypedSaveHandler(kKey, "CapsuleCollider") {}

// Radius and height are both plain floats, so swapping them here without swapping cases 1 and 2 in
// ReadIntoTyped would load without an error and exchange the two values.
void CapsuleColliderSaveHandler::WriteTyped(const Ref<CapsuleCollider>& value, SaveWriter& writer) const {
    const CapsuleCollider& capsule = *value;
    writer.WriteByte(kPropertyCount);
    writer.Write(capsule.center());
    writer.WriteFloat(capsule.radius());
    writer.WriteFloat(capsule.height());
    writer.WriteInt32(capsule.direction());
    writer.WriteBool(capsule.isTrigger());
}

Ref<CapsuleCollider> CapsuleColliderSaveHandler::ReadTyped(SaveReader& reader) const {
    Ref<CapsuleCollider> capsule = CreateComponent<CapsuleCollider>();
    ReadIntoTyped(reader, capsule);
    return capsule;
}

// Values are applied as they are read, so when the reader throws halfway the target keeps the
// properties already set.
void CapsuleColliderSaveHandler::ReadIntoTyped(SaveReader& reader, Ref<CapsuleCollider>& target) const {
    CapsuleCollider& capsule = Target(target);
    const uint8_t count = reader.ReadByte();
    for (uint8_t i = 0; i < count && i < kPropertyCount; ++i) {
        switch (i) {
            case 0: capsule.SetCenter(reader.Read<Vector3>()); break;
            case 1: capsule.SetRadius(reader.ReadFloat()); break;
            case 2: capsule.SetHeight(reader.ReadFloat()); break;
            case 3: capsule.SetDirection(reader.ReadInt32()); break;
            case 4: capsule.SetIsTrigger(reader.ReadBool()); break;
        }
    }
}

// --- MeshCollider ------------------------------------------------------------------------------

MeshColliderSaveHandler::MeshColliderSaveHandler() : TypedSaveHandler(kKey, "MeshCollider") {}

void MeshColliderSaveHandler::WriteTyped(const Ref<MeshCollider>& value, SaveWriter& writer) const {
    // Set before the mesh handler below runs with this writer. The change is not undone here, so
    // it outlasts this call in the writer's settings.
    writer.settings().saveTangents = false;
    const MeshCollider& collider = *value;
    const Ref<Mesh> mesh = collider.sharedMesh();
    // Throwing before the count byte means no part of this collider reaches the writer.
    if (!mesh) {
        throw NullReferenceException("The mesh collider of '" + collider.gameObject()->name() + "' has no mesh to save");
    }
    writer.WriteByte(kPropertyCount);
    MeshSaveHandler().WriteTyped(mesh, writer);
    writer.WriteBool(collider.convex());
    // Holds position 2, which the reader consumes and discards; without it the isTrigger byte
    // would be taken for the reserved one and isTrigger read from whatever follows.
    writer.WriteBool(false);
    writer.WriteBool(collider.isTrigger());
}

Ref<MeshCollider> MeshColliderSaveHandler::ReadTyped(SaveReader& reader) const {
    Ref<MeshCollider> collider = CreateComponent<MeshCollider>();
    ReadIntoTyped(reader, collider);
    return collider;
}

void MeshColliderSaveHandler::ReadIntoTyped(SaveReader& reader, Ref<MeshCollider>& target) const {
    MeshCollider& collider = Target(target);
    const uint8_t count = reader.ReadByte();
    for (uint8_t i = 0; i < count && i < kPropertyCount; ++i) {
        switch (i) {
            case 0:
                // The old mesh is let go before the new one is read, so a read that throws leaves
                // the collider without a mesh rather than with the previous one.
                collider.SetSharedMesh(Ref<Mesh>());
                collider.SetSharedMesh(MeshSaveHandler().ReadTyped(reader));
                break;
            case 1: collider.SetConvex(reader.ReadBool()); break;
            case 2: reader.ReadBool(); break;  // reserved
            case 3: collider.SetIsTrigger(reader.ReadBool()); break;
        }
    }
}

// --- PolygonCollider2D -------------------------------------------------------------------------

PolygonCollider2DSaveHandler::PolygonCollider2DSaveHandler() : TypedSaveHandler(kKey, "PolygonCollider2D") {}

void PolygonCollider2DSaveHandler::WriteTyped(const Ref<PolygonCollider2D>& value, SaveWriter& writer) const {
    const PolygonCollider2D& polygon = *value;
    writer.WriteByte(1);
    writer.WriteBool(polygon.isTrigger());
    writer.Write(polygon.offset);
    writer.WriteBool(polygon.usedByEffector);
    // The reader reads exactly this many arrays, so the number has to match the paths written by
    // the loop.
    writer.WriteInt32(polygon.pathCount());
    for (const std::vector<Vector2>& path : polygon.paths) writer.Write(engine::Array<Vector2>(path));
}

Ref<PolygonCollider2D> PolygonCollider2DSaveHandler::ReadTyped(SaveReader& reader) const {
    Ref<PolygonCollider2D> polygon = CreateComponent<PolygonCollider2D>();
    ReadIntoTyped(reader, polygon);
    return polygon;
}

void PolygonCollider2DSaveHandler::ReadIntoTyped(SaveReader& reader, Ref<PolygonCollider2D>& target) const {
    PolygonCollider2D& polygon = Target(target);
    // Zero means no data follows, and the target stays untouched.
    if (reader.ReadByte() == 0) return;
    polygon.SetIsTrigger(reader.ReadBool());
    polygon.offset = reader.Read<Vector2>();
    polygon.usedByEffector = reader.ReadBool();
    const int32_t paths = reader.ReadCount(4);
    // Existing paths are reused or dropped: a target with 5 paths and a stored count of 2 ends
    // with 2, each overwritten by the loop.
    polygon.paths.resize(static_cast<std::size_t>(paths));
    for (int32_t i = 0; i < paths; ++i) {
        const engine::Array<Vector2> points = reader.ReadArray<Vector2>();
        polygon.paths[static_cast<std::size_t>(i)].assign(points.begin(), points.end());
    }
}

// --- SphereCollider ----------------------------------------------------------------------------

SphereColliderSaveHandler::SphereColliderSaveHandler() : TypedSaveHandler(kKey, "SphereCollider") {}

void SphereColliderSaveHandler::WriteTyped(const Ref<SphereCollider>& value, SaveWriter& writer) const {
    const SphereCollider& sphere = *value;
    writer.WriteByte(kPropertyCount);
    writer.Write(sphere.center());
    writer.WriteFloat(sphere.radius());
    writer.WriteBool(sphere.isTrigger());
}

Ref<SphereCollider> SphereColliderSaveHandler::ReadTyped(SaveReader& reader) const {
    Ref<SphereCollider> sphere = CreateComponent<SphereCollider>();
    ReadIntoTyped(reader, sphere);
    return sphere;
}

// A count of 0 leaves the sphere unchanged; a count of 1 sets the center, and radius and isTrigger
// stay.
void SphereColliderSaveHandler::ReadIntoTyped(SaveReader& reader, Ref<SphereCollider>& target) const {
    SphereCollider& sphere = Target(target);
    const uint8_t count = reader.ReadByte();
    for (uint8_t i = 0; i < count && i < kPropertyCount; ++i) {
        switch (i) {
            case 0: sphere.SetCenter(reader.Read<Vector3>()); break;
            case 1: sphere.SetRadius(reader.ReadFloat()); break;
            case 2: sphere.SetIsTrigger(reader.ReadBool()); break;
        }
    }
}

}  // namespace longhaul
