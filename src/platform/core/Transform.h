#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace engine {

enum class Space { World, Self };

// Position, rotation and scale of a game object, and its place in the hierarchy.
// Local values are stored; world values are derived through the parents and kept until this
// transform or one above it changes, so reading them again costs nothing.
class Transform final : public Component {
public:
    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& value);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& value);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& value);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

    Vector3 position() const;
    void SetPosition(const Vector3& value);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& value);
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);
    // World scale, ignoring any skew that rotated, non-uniformly scaled parents make.
    Vector3 lossyScale() const;
    // Read back each in 0..360.
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }

    Vector3 forward() const { return rotation() * Vector3::forward; }
    Vector3 right() const { return rotation() * Vector3::right; }
    Vector3 up() const { return rotation() * Vector3::up; }
    void SetForward(const Vector3& direction) { SetRotation(Quaternion::LookRotation(direction)); }
    void SetRight(const Vector3& direction) { SetRotation(Quaternion::FromToRotation(Vector3::right, direction)); }
    void SetUp(const Vector3& direction) { SetRotation(Quaternion::FromToRotation(Vector3::up, direction)); }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    Vector3 TransformPoint(const Vector3& point) const;
    Vector3 TransformDirection(const Vector3& direction) const { return rotation() * direction; }
    Vector3 TransformVector(const Vector3& vector) const;
    Vector3 InverseTransformPoint(const Vector3& point) const;
    Vector3 InverseTransformDirection(const Vector3& direction) const;
    Vector3 InverseTransformVector(const Vector3& vector) const;

    void Translate(const Vector3& translation, Space relativeTo = Space::Self);
    void Translate(const Vector3& translation, const Transform& relativeTo);
    void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float angleDegrees, Space relativeTo = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float angleDegrees);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp = Vector3::up);
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up);

    // Hierarchy.
    Ref<Transform> parent() const;
    void SetParent(const Ref<Transform>& parent, bool worldPositionStays = true);
    Ref<Transform> root() const;
    int childCount() const { return static_cast<int>(children_.size()); }
    Ref<Transform> GetChild(int index) const;
    // A direct child by name; a name with '/' walks a path of children.
    Ref<Transform> Find(std::string_view name) const;
    bool IsChildOf(const Transform& ancestor) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(-1); }
    void DetachChildren();

    // Set by any change of this transform or of a parent; cleared by its reader.
    bool hasChanged = true;
    // Renewed by every change of this transform or of a parent (never cleared), and the count of
    // changes anywhere: systems that mirror transforms compare them.
    uint64_t changeStamp() const { return changeStamp_; }
    static uint64_t changeCount() { return s_changeCount; }

    Transform* parentRaw() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }

protected:
    bool RefuseDestroy() const override;

private:
    friend class GameObject;
    void MarkChanged();
    void Unlink();
    enum CacheBit : unsigned { kPositionCached = 1, kRotationCached = 2, kScaleCached = 4, kMatrixCached = 8 };

    Vector3 localPosition_{};
    Quaternion localRotation_ = Quaternion::identity;
    Vector3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint64_t changeStamp_ = 0;
    static inline uint64_t s_changeCount = 0;

    // World values derived from the local ones, held apart and made on the first read (many
    // objects never have theirs read); a bit of cached_ says which are current.
    struct World {
        Vector3 position{};
        Quaternion rotation = Quaternion::identity;
        Vector3 scale{1, 1, 1};
        Matrix4x4 matrix;

        static void* operator new(std::size_t size) { return detail::PoolAllocate(size); }
        static void operator delete(void* memory, std::size_t size) noexcept { detail::PoolRelease(memory, size); }
    };
    World& world() const {
        if (!world_) world_ = std::make_unique<World>();
        return *world_;
    }
    mutable unsigned cached_ = 0;
    mutable std::unique_ptr<World> world_;
};

}  // namespace engine
