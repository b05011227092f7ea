// Ray and overlap queries of the private world.
#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsRecords.h"
#include "platform/physics/PhysicsWorld.h"

namespace engine {

namespace {

// Answers ray and overlap queries against the Bullet world. Each query first calls Sync, then
// hands a collector callback to rayTest or contactTest, and the collector filters candidates
// through QueryAccepts. For boxes, spheres and capsules RefineRay computes the exact entry in the
// shape's frame, while other kinds keep Bullet's own result. RaycastAll and Overlap gather into
// the file-level vectors g_hits and g_overlaps, so two such queries must not nest or run on
// several threads at once.
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;

btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

// One candidate before it becomes a RaycastHit. The distance is in world units along the
// normalised ray, the normal is in world space, and triangle is -1 unless Bullet's own test
// reported one.
struct RawHit {
    int slot;
    float distance;
    btVector3 normal;
    int triangle;
};

// Kept at file level so their capacity survives from query to query. Each user clears its vector
// before the Bullet call.
std::vector<RawHit> g_hits;
std::vector<int> g_overlaps;

// Exact ray entries into the primitive shapes, in the shape's frame. A ray that starts inside
// does not enter.
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, float& t, btVector3& n) {
    // Slab test: each axis gives an interval of t between its two faces, tmin is the latest entry
    // and tmax the earliest exit. From (-3,0,0) along +x with half extents 1, x gives 2..4 and y
    // and z are skipped, so t = 2 and the normal is (-1,0,0).
    float tmin = -BT_LARGE_FLOAT, tmax = BT_LARGE_FLOAT;
    int axis = -1;
    float sign = 1.0f;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces cannot cross them, and dividing by d[i] would give
        // infinity or NaN. It either stays between them for its whole length or misses the box.
        if (std::fabs(d[i]) < 1e-12f) {
            if (std::fabs(o[i]) > h[i]) return false;
            continue;
        }
        float t1 = (-h[i] - o[i]) / d[i];
        float t2 = (h[i] - o[i]) / d[i];
        float s = -1.0f;  // entering through the -h face
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1.0f;
        }
        // The strict comparison lets the lower axis keep the normal when a ray enters exactly
        // through an edge or corner.
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            sign = s;
        }
        tmax = std::min(tmax, t2);
    }
    // A negative tmin means the origin is inside the box or the box lies behind it. A start
    // exactly on a face, heading inward, gives tmin = 0 and counts as a hit.
    if (axis < 0 || tmax < tmin || tmin < 0.0f) return false;
    t = tmin;
    n = btVector3(0, 0, 0);
    n[axis] = sign;
    return true;
}

// Solves t*t + 2*b*t + c2 = 0, which holds only for a unit direction d. From (-5,0,0) along +x at
// a unit sphere in the origin: c2 = 24, b = -5, disc = 1, so t = 5 - 1 = 4.
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float& t, btVector3& n) {
    btVector3 oc = o - c;
    float c2 = oc.length2() - r * r;
    // Unlike the box test, a start exactly on the surface also counts as inside.
    if (c2 <= 0.0f) return false;
    float b = oc.dot(d);
    float disc = b * b - c2;
    // With the origin outside, b > 0 means the ray moves away from the centre and both roots lie
    // behind it.
    if (disc < 0.0f || b > 0.0f) return false;
    t = -b - std::sqrt(disc);
    if (t < 0.0f) return false;
    n = (oc + d * t) / r;
    return true;
}

// Takes the nearest entry among the cylinder side and the two end spheres. hh is half the segment
// between the sphere centres, without the caps. With axis y, hh = 1, r = 0.5 and a ray from
// (-3,0,0) along +x: a = 1, b = -3, c = 8.75, disc = 0.25, so the side is hit at 2.5.
bool RayCapsule(const btVector3& o, const btVector3& d, int axis, float hh, float r, float& t, btVector3& n) {
    btVector3 e(0, 0, 0);
    e[axis] = 1.0f;
    // Inside: closer to the segment than the radius.
    float along = std::clamp(o.dot(e), -hh, hh);
    if ((o - e * along).length2() <= r * r) return false;
    bool found = false;
    float best = BT_LARGE_FLOAT;
    btVector3 bestN;
    // Removing the axis component turns the side into a circle test in a plane. dp is then usually
    // shorter than 1, so a has to stay in the quadratic.
    btVector3 op = o - e * o.dot(e);
    btVector3 dp = d - e * d.dot(e);
    float a = dp.length2();
    // A ray along the axis cannot cross the side; only the end spheres can be hit.
    if (a > 1e-12f) {
        float b = op.dot(dp);
        float c = op.length2() - r * r;
        float disc = b * b - a * c;
        if (disc >= 0.0f) {
            float tc = (-b - std::sqrt(disc)) / a;
            float y = o[axis] + d[axis] * tc;
            if (tc >= 0.0f && std::fabs(y) <= hh) {
                best = tc;
                bestN = (op + dp * tc) / r;
                found = true;
            }
        }
    }
    // The spheres are tested whole, including the halves hidden inside the cylinder. That is
    // harmless: a ray that reaches a hidden half has entered through the side earlier, and the
    // smaller distance wins.
    for (float end : {-hh, hh}) {
        float ts;
        btVector3 ns;
        if (RaySphere(o, d, e * end, r, ts, ns) && ts < best) {
            best = ts;
            bestN = ns;
            found = true;
        }
    }
    if (!found) return false;
    t = best;
    n = bestN;
    return true;
}

}  // namespace

// The common filter of ray and overlap queries. A negative ignoreBody excludes nothing.
bool PhysicsWorld::QueryAccepts(int slot, int layerMask, bool hitTriggers, int ignoreBody) const {
    if (slot < 0 || size_t(slot) >= colliders_.size() || !colliders_[size_t(slot)]) return false;
    const ColliderRec& c = *colliders_[size_t(slot)];
    if (!c.ref) return false;
    // The mask is shifted as unsigned because layer 31 is the sign bit of an int. With the default
    // ray mask ~(1 << 2), layer 2 yields 0 and is rejected.
    if (((static_cast<uint32_t>(layerMask) >> c.layer) & 1u) == 0) return false;
    if (c.trigger && !hitTriggers) return false;
    if (ignoreBody >= 0 && c.body == ignoreBody) return false;
    return true;
}

// The pointer refers to the body record's own list, so it must not be kept beyond the query. An
// invalid or empty slot gives nullptr.
const std::vector<int>* PhysicsWorld::BodyChildren(int bodySlot) const {
    if (bodySlot < 0 || size_t(bodySlot) >= bodies_.size() || !bodies_[size_t(bodySlot)]) return nullptr;
    return &bodies_[size_t(bodySlot)]->children;
}

// The kinds listed here must match those RefineRay can solve, since needsCollision skips Bullet's
// test on the strength of this answer.
bool PhysicsWorld::IsPrimitive(int slot) const {
    if (slot < 0 || size_t(slot) >= colliders_.size() || !colliders_[size_t(slot)]) return false;
    const ColliderRec::Kind kind = colliders_[size_t(slot)]->kind;
    return kind == ColliderRec::Box || kind == ColliderRec::Sphere || kind == ColliderRec::Capsule;
}

// Returns 1 for an exact hit, 0 for an exact miss and -1 when the kind has no exact test and
// Bullet's result should stand. distance and normal are written only for 1. The slot is not
// checked here, so callers run QueryAccepts first.
int PhysicsWorld::RefineRay(int slot, const btVector3& from, const btVector3& dir, float length, float& distance,
                            btVector3& normal) const {
    const ColliderRec& c = *colliders_[size_t(slot)];
    if (c.kind != ColliderRec::Box && c.kind != ColliderRec::Sphere && c.kind != ColliderRec::Capsule) return -1;
    btTransform frame;
    if (c.object) {
        frame = c.object->getWorldTransform();
    } else if (c.body >= 0 && c.childIndex >= 0) {
        // A collider that is part of a body has no object of its own; its pose is the body's pose
        // times the child's pose in the compound.
        const BodyRec& b = *bodies_[size_t(c.body)];
        frame = b.body->getWorldTransform() * b.compound->getChildTransform(c.childIndex);
    } else {
        return 0;
    }
    // The frame only rotates and moves, so the transposed basis is its inverse and lengths are
    // kept: the local t is also the world distance. The direction must not get the translation.
    btVector3 o = frame.invXform(from);
    btVector3 d = frame.getBasis().transpose() * dir;
    float t = 0.0f;
    btVector3 n;
    bool hit = false;
    switch (c.kind) {
        case ColliderRec::Box:
            hit = RayBox(o, d, static_cast<const btBoxShape*>(c.shape.get())->getHalfExtentsWithMargin(), t, n);
            break;
        case ColliderRec::Sphere:
            hit = RaySphere(o, d, btVector3(0, 0, 0), static_cast<const btSphereShape*>(c.shape.get())->getRadius(), t, n);
            break;
        case ColliderRec::Capsule: {
            auto* cap = static_cast<const btCapsuleShape*>(c.shape.get());
            hit = RayCapsule(o, d, cap->getUpAxis(), cap->getHalfHeight(), cap->getRadius(), t, n);
            break;
        }
        default: return -1;
    }
    if (!hit || t > length) return 0;
    distance = t;
    normal = frame.getBasis() * n;
    return 1;
}

void PhysicsWorld::FillHit(int slot, const btVector3& from, const btVector3& dir, float distance,
                           const btVector3& normal, int triangle, RaycastHit& hit) const {
    const ColliderRec& c = *colliders_[size_t(slot)];
    // Caller buffers are reused, so without this reset an old triangle index or texture coordinate
    // would survive on a non-mesh hit.
    hit = RaycastHit{};
    btVector3 p = from + dir * distance;
    hit.point = FromBt(p);
    hit.normal = FromBt(normal.length2() > 0 ? normal.normalized() : normal);
    hit.distance = distance;
    hit.collider = c.ref;
    hit.rigidbody = AttachedBody(slot);
    if (Collider* col = c.ref.get()) hit.transform = col->transform();
    // Only real triangle meshes get triangle data; for a convex hull the index would not refer to
    // c.indices. The bound covers the triangle's last index: triangle 5 needs entries 15 to 17.
    if (c.kind == ColliderRec::MeshShape && !c.hull && triangle >= 0 && size_t(triangle) * 3 + 2 < c.indices.size() &&
        c.object) {
        hit.triangleIndex = triangle;
        const btTransform& frame = c.object->getWorldTransform();
        int i0 = c.indices[size_t(triangle) * 3], i1 = c.indices[size_t(triangle) * 3 + 1],
            i2 = c.indices[size_t(triangle) * 3 + 2];
        auto vertex = [&](int i) {
            return frame * btVector3(c.vertices[size_t(i) * 3], c.vertices[size_t(i) * 3 + 1], c.vertices[size_t(i) * 3 + 2]);
        };
        btVector3 a = vertex(i0), b = vertex(i1), cc = vertex(i2);
        btVector3 v0 = b - a, v1 = cc - a, v2 = p - a;
        // Solves p - a = v * v0 + w * v1 through dot products. With a = (0,0,0), b = (2,0,0), cc =
        // (0,2,0) and p = (0.5,1,0): denom = 16, v = 4/16 = 0.25, w = 8/16 = 0.5, leaving u =
        // 0.25.
        float d00 = v0.dot(v0), d01 = v0.dot(v1), d11 = v1.dot(v1), d20 = v2.dot(v0), d21 = v2.dot(v1);
        float denom = d00 * d11 - d01 * d01;
        // A triangle with no area makes denom vanish; the coordinates then keep their defaults
        // instead of becoming NaN.
        if (std::fabs(denom) > 1e-20f) {
            float v = (d11 * d20 - d01 * d21) / denom;
            float w = (d00 * d21 - d01 * d20) / denom;
            float u = 1.0f - v - w;
            hit.barycentricCoordinate = {u, v, w};
            // Vertices are flat x, y, z floats, so this checks for exactly one uv per vertex
            // before indexing uv with vertex indices.
            if (c.uv.size() * 3 == c.vertices.size()) {
                const Vector2& t0 = c.uv[size_t(i0)];
                const Vector2& t1 = c.uv[size_t(i1)];
                const Vector2& t2 = c.uv[size_t(i2)];
                hit.textureCoord = {t0.x * u + t1.x * v + t2.x * w, t0.y * u + t1.y * v + t2.y * w};
            }
        }
    }
}

namespace {

// Collects hits after exact refinement and filtering. Mode: the nearest one, or the nearest per
// collider (all).
struct RayCollector : btCollisionWorld::RayResultCallback {
    const PhysicsWorld& world;
    btVector3 from;
    btVector3 dir;
    float length;
    int mask;
    bool triggers;
    int ignoreBody;
    bool all;
    RawHit best{-1, 0.0f, btVector3(0, 0, 0), -1};

    explicit RayCollector(const PhysicsWorld& w) : world(w) {}
    int slotOf(const btCollisionObject* o, int part) const { return world.ColliderSlotOf(o, part); }
    bool accepts(int slot) const { return world.QueryAccepts(slot, mask, triggers, ignoreBody); }
    int refine(int slot, float& d, btVector3& n) const { return world.RefineRay(slot, from, dir, length, d, n); }

    // Primitive shapes (a collider of its own, or a body whose compound holds only primitives)
    // are tested exactly here and Bullet's general convex cast is skipped for them: the exact
    // entry is what the hit reports anyway, and the convex cast misses large boxes.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // Bullet declares this method const, yet exact hits have to be recorded from here.
        auto* self = const_cast<RayCollector*>(this);
        if (o->getUserIndex2() == kColliderObject) {
            const int slot = o->getUserIndex();
            if (!accepts(slot)) return false;
            float distance;
            btVector3 normal;
            const int refined = refine(slot, distance, normal);
            // No exact test exists, so Bullet runs its own and reports through addSingleResult.
            if (refined < 0) return true;
            if (refined > 0) self->record(slot, -1, distance, normal, o);
            return false;
        }
        if (o->getUserIndex2() != kBodyObject || o->getUserIndex() == ignoreBody) return false;
        const std::vector<int>* children = world.BodyChildren(o->getUserIndex());
        if (!children) return true;
        for (int slot : *children) {
            // One non-primitive child sends the whole compound to Bullet. Its primitive children
            // are still refined, later, in addSingleResult.
            if (!world.IsPrimitive(slot)) return true;
        }
        for (int slot : *children) {
            if (!accepts(slot)) continue;
            float distance;
            btVector3 normal;
            if (refine(slot, distance, normal) > 0) self->record(slot, -1, distance, normal, o);
        }
        return false;
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const btCollisionObject* o = r.m_collisionObject;
        // For a compound Bullet puts the child index in this field, for a mesh the triangle index;
        // the object's tag decides which reading applies.
        int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        int slot, triangle = -1;
        if (o->getUserIndex2() == kBodyObject) {
            slot = slotOf(o, part);
        } else {
            slot = o->getUserIndex();
            triangle = part;
        }
        // Returning the fraction unchanged keeps the search range, so a rejected collider does not
        // hide those behind it.
        if (slot < 0 || !accepts(slot)) return m_closestHitFraction;
        float distance;
        btVector3 normal;
        int refined = refine(slot, distance, normal);
        if (refined == 0) return m_closestHitFraction;
        if (refined < 0) {
            // Bullet's fraction is relative to the tested segment: 0.25 on a length of 40 is a
            // distance of 10.
            distance = r.m_hitFraction * length;
            normal = normalInWorldSpace ? r.m_hitNormalLocal : o->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        }
        return record(slot, triangle, distance, normal, o);
    }

    // Keeps a hit: the nearest (ties keep the first), or the nearest per collider.
    btScalar record(int slot, int triangle, float distance, const btVector3& normal, const btCollisionObject* o) {
        if (!all) {
            // The slot check admits a first hit exactly at the ray's end, where the fraction
            // equals the initial 1.
            if (distance / length >= m_closestHitFraction && best.slot >= 0) return m_closestHitFraction;
            best = {slot, distance, normal, triangle};
            // Lowering the fraction lets Bullet discard farther candidates.
            m_closestHitFraction = distance / length;
            m_collisionObject = o;
            return m_closestHitFraction;
        }
        // In this mode the fraction is never lowered, so farther colliders are still visited. A
        // mesh may report several triangles, hence the merge by slot.
        for (RawHit& h : g_hits) {
            if (h.slot == slot) {
                if (distance < h.distance) h = {slot, distance, normal, triangle};
                return m_closestHitFraction;
            }
        }
        g_hits.push_back({slot, distance, normal, triangle});
        m_collisionObject = o;
        return m_closestHitFraction;
    }
};

}  // namespace

// Bullet needs a finite segment, while maxDistance may be infinite. The ray is cut just past the
// farthest corner of the world bounds: with bounds of -10..10 on each axis and a start at the
// centre, that is about 17.3 + 1, and a smaller maxDistance wins.
static float RayLength(btBroadphaseInterface& broadphase, const btVector3& from, float maxDistance) {
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    float far = 0.0f;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose lo or hi for x, y and z, giving all eight corners.
        btVector3 corner((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z());
        far = std::max(far, (corner - from).length());
    }
    far += 1.0f;
    if (!std::isfinite(far)) far = 1e6f;
    return std::min(maxDistance, far);
}

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                           bool hitTriggers, RaycastHit* hit, int ignoreBody) {
    Sync();
    float mag = direction.magnitude();
    // The negated comparisons also reject NaN, which a plain "<=" would let through. Summing the
    // coordinates tests all three for NaN or infinity at once.
    if (!(mag > 1e-12f) || !std::isfinite(mag) || !(maxDistance > 0.0f) || !std::isfinite(origin.x + origin.y + origin.z)) {
        return false;
    }
    btVector3 from = ToBt(origin);
    btVector3 dir = ToBt(direction / mag);
    float length = RayLength(*broadphase_, from, maxDistance);
    if (!(length > 0.0f)) return false;
    RayCollector cb(*this);
    cb.from = from;
    cb.dir = dir;
    cb.length = length;
    cb.mask = layerMask;
    cb.triggers = hitTriggers;
    cb.ignoreBody = ignoreBody;
    cb.all = false;
    world_->rayTest(from, from + dir * length, cb);
    if (cb.best.slot < 0) return false;
    // On a miss the caller's hit is left as it was.
    if (hit) FillHit(cb.best.slot, from, dir, cb.best.distance, cb.best.normal, cb.best.triangle, *hit);
    return true;
}

int PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                             bool hitTriggers, std::vector<RaycastHit>* all, std::span<RaycastHit> buffer) {
    Sync();
    if (all) all->clear();
    float mag = direction.magnitude();
    if (!(mag > 1e-12f) || !std::isfinite(mag) || !(maxDistance > 0.0f)) return 0;
    btVector3 from = ToBt(origin);
    btVector3 dir = ToBt(direction / mag);
    float length = RayLength(*broadphase_, from, maxDistance);
    g_hits.clear();
    RayCollector cb(*this);
    cb.from = from;
    cb.dir = dir;
    cb.length = length;
    cb.mask = layerMask;
    cb.triggers = hitTriggers;
    cb.ignoreBody = -1;
    cb.all = true;
    world_->rayTest(from, from + dir * length, cb);
    // The order of discovery is not by distance, so sorting must come before the buffer is filled.
    // Equal distances keep their order of discovery.
    std::stable_sort(g_hits.begin(), g_hits.end(), [](const RawHit& a, const RawHit& b) { return a.distance < b.distance; });
    int written = 0;
    for (const RawHit& h : g_hits) {
        // A given vector takes every hit and the buffer is ignored. Otherwise the buffer limits
        // the count: five hits and room for three store the nearest three and return 3.
        if (all) {
            all->emplace_back();
            FillHit(h.slot, from, dir, h.distance, h.normal, h.triangle, all->back());
            ++written;
        } else {
            if (size_t(written) >= buffer.size()) break;
            FillHit(h.slot, from, dir, h.distance, h.normal, h.triangle, buffer[size_t(written)]);
            ++written;
        }
    }
    return written;
}

namespace {

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* query = nullptr;
    const PhysicsWorld* world = nullptr;
    int mask = 0;
    bool triggers = true;
    bool stopAtFirst = false;
    int slotOf(const btCollisionObject* o, int part) const { return world->ColliderSlotOf(o, part); }
    bool accepts(int slot) const { return world->QueryAccepts(slot, mask, triggers, -1); }
    bool found = false;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // The contact test has no early exit here, so the remaining candidates are turned away
        // instead. Several children of the body already being tested may still be reported.
        if (stopAtFirst && found) return false;
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == query) return false;
        if (o->getUserIndex2() == kColliderObject) return accepts(o->getUserIndex());
        // A body is let through whole, as its children can differ in layer and trigger state;
        // addSingleResult filters them one by one.
        return o->getUserIndex2() == kBodyObject;
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet can also report points that are close but still apart. Zero distance counts as
        // touching.
        if (cp.getDistance() > 0.0f) return 0;
        // The query may be on either side of the pair, so the other object and its matching index
        // are picked together.
        const bool firstIsQuery = w0->getCollisionObject() == query;
        const btCollisionObject* o = firstIsQuery ? w1->getCollisionObject() : w0->getCollisionObject();
        int slot = slotOf(o, firstIsQuery ? index1 : index0);
        if (slot < 0 || !accepts(slot)) return 0;
        // One collider can yield many contact points but is listed once.
        if (std::find(g_overlaps.begin(), g_overlaps.end(), slot) == g_overlaps.end()) g_overlaps.push_back(slot);
        found = true;
        return 0;
    }
};

}  // namespace

int PhysicsWorld::Overlap(const btCollisionShape& shape, const btTransform& pose, int layerMask, bool hitTriggers,
                          std::vector<Ref<Collider>>* all, std::span<Ref<Collider>> buffer, bool stopAtFirst) {
    Sync();
    if (all) all->clear();
    // A temporary object that is never added to the world; the collector recognises it by its
    // address.
    btCollisionObject query;
    query.setCollisionShape(const_cast<btCollisionShape*>(&shape));
    query.setWorldTransform(pose);
    g_overlaps.clear();
    OverlapCollector cb;
    cb.query = &query;
    cb.stopAtFirst = stopAtFirst;
    cb.world = this;
    cb.mask = layerMask;
    cb.triggers = hitTriggers;
    world_->contactTest(&query, cb);
    // Contact order depends on Bullet's internals, so sorting by instance ID makes the result
    // repeatable. The refs can be dereferenced because QueryAccepts refused slots without one.
    std::sort(g_overlaps.begin(), g_overlaps.end(), [this](int a, int b) {
        return colliders_[size_t(a)]->ref->GetInstanceID() < colliders_[size_t(b)]->ref->GetInstanceID();
    });
    int written = 0;
    for (int slot : g_overlaps) {
        if (all) {
            all->push_back(colliders_[size_t(slot)]->ref);
        } else {
            // The return value counts what was stored, not what was found: with no vector and an
            // empty buffer it is 0 even when something overlaps. A caller that only wants a yes or
            // no still has to provide room for one entry.
            if (size_t(written) >= buffer.size()) break;
            buffer[size_t(written)] = colliders_[size_t(slot)]->ref;
        }
        ++written;
    }
    return written;
}

}  // namespace engine
