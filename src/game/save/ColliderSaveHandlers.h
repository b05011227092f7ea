#pragma once
// Save handlers of the colliders.
//
// Bodies (little-endian; nested values as their own handler's body; an array is int32 count and
// the element bodies):
//   BoxCollider        byte 3; Vector3 center; Vector3 size; bool isTrigger
//   CapsuleCollider    byte 5; Vector3 center; float radius; float height; int32 direction;
//                      bool isTrigger
//   SphereCollider     byte 3; Vector3 center; float radius; bool isTrigger
//   MeshCollider       byte 4; Mesh of the shared mesh; bool convex; bool 0 (reserved);
//                      bool isTrigger
//   PolygonCollider2D  byte 1; bool isTrigger; Vector2 offset; bool usedByEffector; int32 path
//                      count; per path a Vector2 array of its points
//
// The box, capsule, sphere and mesh collider bodies start with a property count: a reader takes
// the properties the count covers, in that order, and stops at the first it does not know. The
// polygon collider's first byte is a presence flag instead: 0 means nothing follows.
//
// Writing a mesh collider turns the writer's saveTangents option off, for the rest of that
// writer's use; a mesh collider without a mesh throws NullReferenceException.
#include "game/save/SaveTypeHandler.h"
#include "platform/physics/PhysicsTypes.h"

namespace longhaul {

class BoxColliderSaveHandler final : public TypedSaveHandler<Ref<engine::BoxCollider>> {
public:
    static constexpr uint8_t kKey = 22;
    static constexpr uint8_t kPropertyCount = 3;

    BoxColliderSaveHandler();
    void WriteTyped(const Ref<engine::BoxCollider>& value, SaveWriter& writer) const override;
    Ref<engine::BoxCollider> ReadTyped(SaveReader& reader) const override;
    void ReadIntoTyped(SaveReader& reader, Ref<engine::BoxCollider>& target) const override;
};

class CapsuleColliderSaveHandler final : public TypedSaveHandler<Ref<engine::CapsuleCollider>> {
public:
    static constexpr uint8_t kKey = 23;
    static constexpr uint8_t kPropertyCount = 5;

    CapsuleColliderSaveHandler();
    void WriteTyped(const Ref<engine::CapsuleCollider>& value, SaveWriter& writer) const override;
    Ref<engine::CapsuleCollider> ReadTyped(SaveReader& reader) const override;
    void ReadIntoTyped(SaveReader& reader, Ref<engine::CapsuleCollider>& target) const override;
};

class MeshColliderSaveHandler final : public TypedSaveHandler<Ref<engine::MeshCollider>> {
public:
    static constexpr uint8_t kKey = 24;
    static constexpr uint8_t kPropertyCount = 4;

    MeshColliderSaveHandler();
    void WriteTyped(const Ref<engine::MeshCollider>& value, SaveWriter& writer) const override;
    Ref<engine::MeshCollider> ReadTyped(SaveReader& reader) const override;
    // Clears the shared mesh first, then sets the stored one.
    void ReadIntoTyped(SaveReader& reader, Ref<engine::MeshCollider>& target) const override;
};

class PolygonCollider2DSaveHandler final : public TypedSaveHandler<Ref<engine::PolygonCollider2D>> {
public:
    static constexpr uint8_t kKey = 21;

    PolygonCollider2DSaveHandler();
    void WriteTyped(const Ref<engine::PolygonCollider2D>& value, SaveWriter& writer) const override;
    Ref<engine::PolygonCollider2D> ReadTyped(SaveReader& reader) const override;
    void ReadIntoTyped(SaveReader& reader, Ref<engine::PolygonCollider2D>& target) const override;
};

class SphereColliderSaveHandler final : public TypedSaveHandler<Ref<engine::SphereCollider>> {
public:
    static constexpr uint8_t kKey = 21;
    static constexpr uint8_t kPropertyCount = 3;

    SphereColliderSaveHandler();
    void WriteTyped(const Ref<engine::SphereCollider>& value, SaveWriter& writer) const override;
    Ref<engine::SphereCollider> ReadTyped(SaveReader& reader) const override;
    void ReadIntoTyped(SaveReader& reader, Ref<engine::SphereCollider>& target) const override;
};

}  // namespace longhaul
