/*
 * Stores position, rotation and scale relative to the parent and derives world values through the
 * chain of parents. World getters keep their result under a bit in cached_; world setters convert
 * their input into the parent's space and pass it to the local setters, which call MarkChanged to
 * clear those bits in the whole subtree. SetParent relinks the hierarchy and the scene's roots,
 * and can recompute the local fields so that the object stays in place.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/io/Debug.h"
#include "platform/scene/SceneRegistry.h"
#include "platform/reflect/Reflect.h"

namespace engine {

namespace {
// A zero divisor yields 0 instead of infinity or NaN, as happens with a flattened axis: (6, 4, 5)
// by (2, 0, 5) gives (3, 0, 1).
Vector3 Divide(const Vector3& a, const Vector3& b) {
    auto safe = [](float x, float y) { return y == 0.0f ? 0.0f : x / y; };
    return {safe(a.x, b.x), safe(a.y, b.y), safe(a.z, b.z)};
}
}  // namespace

// World values of descendants are built from this one, so their caches must go too, and the cost
// grows with the subtree. Code that writes a local field directly has to call this afterwards, or
// the getters return old world values.
void Transform::MarkChanged() {
    hasChanged = true;
    changeStamp_ = ++s_changeCount;
    cached_ = 0;
    for (Transform* child : children_) child->MarkChanged();
}

// ---- local and world values ------------------------------------------------------------

void Transform::SetLocalPosition(const Vector3& value) {
    localPosition_ = value;
    MarkChanged();
}

void Transform::SetLocalRotation(const Quaternion& value) {
    localRotation_ = value.normalized();
    MarkChanged();
}

void Transform::SetLocalScale(const Vector3& value) {
    localScale_ = value;
    MarkChanged();
}

Vector3 Transform::position() const {
    // A root's local value already is its world value; below a root, the cached one holds until
    // MarkChanged runs here or on an ancestor.
    if (!parent_) return localPosition_;
    World& w = world();
    if (!(cached_ & kPositionCached)) {
        w.position = parent_->TransformPoint(localPosition_);
        cached_ |= kPositionCached;
    }
    return w.position;
}

void Transform::SetPosition(const Vector3& value) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(value) : value);
}

Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    World& w = world();
    if (!(cached_ & kRotationCached)) {
        w.rotation = parent_->rotation() * localRotation_;
        cached_ |= kRotationCached;
    }
    return w.rotation;
}

void Transform::SetRotation(const Quaternion& value) {
    // World rotation is parent * local, so the parent's inverse goes on the left to cancel it.
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * value : value);
}

void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

Vector3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    World& w = world();
    if (!(cached_ & kScaleCached)) {
        // Multiplied axis by axis without regard to rotation, so under a rotated, unevenly scaled
        // parent this is only an approximation.
        w.scale = Vector3::Scale(parent_->lossyScale(), localScale_);
        cached_ |= kScaleCached;
    }
    return w.scale;
}

Matrix4x4 Transform::localToWorldMatrix() const {
    World& w = world();
    if (!(cached_ & kMatrixCached)) {
        Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
        w.matrix = parent_ ? parent_->localToWorldMatrix() * local : local;
        cached_ |= kMatrixCached;
    }
    return w.matrix;
}


Vector3 Transform::TransformPoint(const Vector3& point) const {
    Vector3 p = localRotation_ * Vector3::Scale(localScale_, point) + localPosition_;
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::TransformVector(const Vector3& vector) const {
    Vector3 v = localRotation_ * Vector3::Scale(localScale_, vector);
    return parent_ ? parent_->TransformVector(v) : v;
}

Vector3 Transform::InverseTransformPoint(const Vector3& point) const {
    // Undoes TransformPoint in reverse: the parents first, then translation, rotation and scale.
    // For a root at (1, 0, 0) with scale 2 and no rotation, (5, 0, 0) becomes (2, 0, 0).
    Vector3 p = parent_ ? parent_->InverseTransformPoint(point) : point;
    return Divide(Quaternion::Inverse(localRotation_) * (p - localPosition_), localScale_);
}

Vector3 Transform::InverseTransformDirection(const Vector3& direction) const {
    return Quaternion::Inverse(rotation()) * direction;
}

Vector3 Transform::InverseTransformVector(const Vector3& vector) const {
    Vector3 v = parent_ ? parent_->InverseTransformVector(vector) : vector;
    return Divide(Quaternion::Inverse(localRotation_) * v, localScale_);
}

// ---- movement ---------------------------------------------------------------------------

void Transform::Translate(const Vector3& translation, Space relativeTo) {
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

void Transform::Translate(const Vector3& translation, const Transform& relativeTo) {
    SetPosition(position() + relativeTo.TransformDirection(translation));
}

void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
    Quaternion q = Quaternion::Euler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (relativeTo == Space::Self) SetLocalRotation(localRotation_ * q);
    else SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float angleDegrees, Space relativeTo) {
    if (relativeTo == Space::Self) {
        SetLocalRotation(localRotation_ * Quaternion::AngleAxis(angleDegrees, axis));
    } else {
        SetRotation(Quaternion::AngleAxis(angleDegrees, axis) * rotation());
    }
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angleDegrees) {
    Quaternion q = Quaternion::AngleAxis(angleDegrees, axis);
    // The offset from the pivot is swung first, then the object turns by the same angle: (1, 0, 0)
    // taken 180 degrees about the y axis through the origin lands at (-1, 0, 0).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldPosition, const Vector3& worldUp) {
    Vector3 direction = worldPosition - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (direction.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(direction, worldUp));
}

void Transform::LookAt(const Transform& target, const Vector3& worldUp) { LookAt(target.position(), worldUp); }

// ---- hierarchy --------------------------------------------------------------------------

Ref<Transform> Transform::parent() const { return MakeRef(parent_); }

Ref<Transform> Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return MakeRef(const_cast<Transform*>(t));
}

Ref<Transform> Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) throw std::out_of_range("Transform child out of bounds");
    return MakeRef(children_[static_cast<size_t>(index)]);
}

// For "Arm/Hand", looks for "Arm" among the direct children and hands "Hand" down to it. If
// siblings share the name "Arm", the next one is tried when the earlier one has no "Hand".
Ref<Transform> Transform::Find(std::string_view name) const {
    size_t slash = name.find('/');
    std::string_view first = name.substr(0, slash);
    for (Transform* child : children_) {
        if (child->name() != first) continue;
        if (slash == std::string_view::npos) return MakeRef(child);
        if (auto found = child->Find(name.substr(slash + 1))) return found;
    }
    return {};
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    // Starts at this transform, so it counts as a child of itself.
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &ancestor) return true;
    }
    return false;
}

int Transform::GetSiblingIndex() const {
    if (parent_) {
        auto& list = parent_->children_;
        return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
    }
    if (SceneData* scene = SceneRegistry::Find(gameObject()->scene().handle())) {
        return std::max(0, SceneRegistry::RootIndex(*scene, gameObject().get()));
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    GameObject* go = gameObject().get();
    auto move = [&](auto& list, auto* item) {
        list.erase(std::remove(list.begin(), list.end(), item), list.end());
        // The index counts places after the item was taken out: moving A to 1 in A, B, C gives B,
        // A, C. A negative or too large index means the end.
        size_t at = index < 0 || static_cast<size_t>(index) > list.size() ? list.size() : static_cast<size_t>(index);
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
    };
    if (parent_) {
        move(parent_->children_, this);
    } else if (SceneData* scene = SceneRegistry::Find(go->scene().handle())) {
        if (SceneRegistry::RootIndex(*scene, go) >= 0) SceneRegistry::MoveRoot(*scene, go, index);
    }
}

// Detaches from the parent or the scene's roots without touching the scene membership.
void Transform::Unlink() {
    // Does nothing for a root; SetParent takes roots off the scene's list itself.
    if (parent_) {
        auto& list = parent_->children_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        parent_ = nullptr;
    }
}

void Transform::SetParent(const Ref<Transform>& newParentRef, bool worldPositionStays) {
    // A null or destroyed handle gives null here and so asks for a place among the scene's roots.
    Transform* newParent = newParentRef.get();
    if (newParent == parent_) return;
    GameObject* go = gameObject().get();
    // Only a transform with children can be above another one.
    if (newParent && (newParent == this || (!children_.empty() && newParent->IsChildOf(*this)))) {
        Debug::LogError("Cannot make a transform a child of itself or of one of its children", go);
        return;
    }
    // Read before relinking, since these values depend on the old parent.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();

    if (parent_) {
        Unlink();
    } else {
        SceneRegistry::RemoveRoot(go->scene().handle(), go);
    }
    parent_ = newParent;
    if (newParent) {
        newParent->children_.push_back(this);
        if (newParent->gameObject()->scene().handle() != go->scene().handle()) {
            go->MoveToScene(newParent->gameObject()->scene().handle());
        }
    } else {
        SceneRegistry::AddRoot(go->scene().handle(), go);
    }

    // Writes the fields directly, so that the single MarkChanged below covers all three.
    if (worldPositionStays) {
        // The new parent's world values are cached; its inverse world matrix maps the position
        // in one step (a parent with a zero scale has none and goes through its chain).
        if (!parent_) {
            localPosition_ = worldPos;
        } else {
            const Matrix4x4 world = parent_->localToWorldMatrix();
            if (world.determinant() != 0.0f) localPosition_ = world.inverse().MultiplyPoint3x4(worldPos);
            else localPosition_ = parent_->InverseTransformPoint(worldPos);
        }
        localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * worldRot : worldRot).normalized();
        localScale_ = parent_ ? Divide(worldScale, parent_->lossyScale()) : worldScale;
    }
    // Needed even when the local values are kept, because under another parent they give other
    // world values.
    MarkChanged();
    go->RefreshActiveInHierarchy();
}

void Transform::DetachChildren() {
    // Works on a copy, since each SetParent call erases the child from children_.
    auto children = children_;
    for (Transform* child : children) child->SetParent(nullptr, true);
}

// Object::Destroy and Object::DestroyImmediate ask this first and drop the request on true.
// ObjectRegistry's own functions don't ask.
bool Transform::RefuseDestroy() const {
    Debug::LogError("Destroying the transform component is not permitted. Destroy the game object instead.", gameObject().get());
    return true;
}

ENGINE_REFLECT_DEFINE(Transform, EngineType("Transform"), Base<Component>());

}  // namespace engine
