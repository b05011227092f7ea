// The wheel colliders' suspension and tyre model (documented in WheelCollider.h).
#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"
#include "platform/physics/PhysicsRecords.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

namespace engine {

namespace {

btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

float Sign(float x) { return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f; }

// Least-norm shares m (sum M, balanced about the centre of mass: sum m x = sum m z = 0),
// negatives clipped and the rest scaled back to M.
void SplitMass(float mass, const std::vector<float>& xs, const std::vector<float>& zs, std::vector<float>& out) {
    // xs and zs must be equally long, as the loops index both by xs.size(). No wheels leave out
    // empty, and a lone wheel takes the full mass wherever it sits.
    const size_t n = xs.size();
    out.assign(n, n ? mass / float(n) : 0.0f);
    if (n < 2) return;
    double sx = 0, sz = 0, sxx = 0, szz = 0, sxz = 0;
    for (size_t i = 0; i < n; ++i) {
        sx += xs[i];
        sz += zs[i];
        sxx += double(xs[i]) * xs[i];
        szz += double(zs[i]) * zs[i];
        sxz += double(xs[i]) * zs[i];
    }
    // Solve (A Aᵀ) λ = (M, 0, 0), falling back to fewer rows when the wheels lie on a line.
    double m[3][3] = {{double(n), sx, sz}, {sx, sxx, sxz}, {sz, sxz, szz}};
    // Four wheels at x = ±1, two at z = 2 and two at z = -1, under 1200 kg give det = 144, l0 =
    // 333.3, l1 = 0 and l2 = -66.7. That is 200 kg on each front wheel and 400 kg on each rear
    // one, which balances as 2·200·2 = 2·400·1.
    double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                 m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    double l0 = 0, l1 = 0, l2 = 0;
    const double scale = std::max({double(n), sxx, szz, 1e-9});
    if (std::fabs(det) > 1e-9 * scale * scale * scale) {
        // First column of the inverse times M.
        l0 = mass * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
        l1 = mass * -(m[1][0] * m[2][2] - m[1][2] * m[2][0]) / det;
        l2 = mass * (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    } else {
        // Keeps the axis along which the wheels are spread further and drops the other balance
        // condition. Two wheels at z = 1.5 and -0.5 under 1000 kg give a = 625 and b = -250, so
        // shares of 250 and 750 kg.
        bool useX = sxx - sx * sx / n >= szz - sz * sz / n;
        double s = useX ? sx : sz, ss = useX ? sxx : szz;
        double d2 = n * ss - s * s;
        if (std::fabs(d2) > 1e-9 * scale * scale) {
            double a = mass * ss / d2, b = -mass * s / d2;
            l0 = a;
            (useX ? l1 : l2) = b;
        } else {
            // Wheels that share one spot keep the equal shares assigned at the start.
            return;
        }
    }
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        out[i] = std::max(0.0f, float(l0 + l1 * xs[i] + l2 * zs[i]));
        sum += out[i];
    }
    if (sum <= 0) {
        out.assign(n, mass / float(n));
        return;
    }
    for (float& v : out) v = float(v * mass / sum);
}

}  // namespace

float WheelFrictionCurve::Evaluate(float slip) const {
    slip = std::fabs(slip);
    // Without a rising part the curve is flat at its peak value, even at zero slip; this also
    // keeps the division below from a zero divisor.
    if (extremumSlip <= 0.0f) return extremumValue;
    if (slip <= extremumSlip) {
        float s = slip / extremumSlip;
        return extremumValue * s * (2.0f - s);
    }
    if (slip >= asymptoteSlip || asymptoteSlip <= extremumSlip) return asymptoteValue;
    float s = (slip - extremumSlip) / (asymptoteSlip - extremumSlip);
    float smooth = s * s * (3.0f - 2.0f * s);
    return extremumValue + (asymptoteValue - extremumValue) * smooth;
}

// Fills in the share on first request, even before a step has run. Sync comes first because the
// split needs each wheel's owner and a built body to measure from.
float WheelCollider::sprungMass() const {
    if (!sprungKnown_) {
        if (PhysicsWorld* world = PhysicsWorld::Current()) {
            world->Sync();
            world->UpdateSprungMasses();
        }
    }
    return sprungMass_;
}

// Must run before the Bullet step, which consumes the forces applied here. The shares are renewed
// first because the friction loop takes a wheel's sprung mass as the load it moves.
void PhysicsWorld::StepWheels(float dt) {
    if (wheels_.empty()) return;
    UpdateSprungMasses();
    StepWheelForces(dt);
}

// Takes the wheels in groups that share a body, splits the body's mass over its group and stores
// the shares on the components. The scratch buffers are function statics, so two threads must not
// run it at once.
void PhysicsWorld::UpdateSprungMasses() {
    // Sprung masses per body, from the current wheel set (scratch buffers kept between steps).
    static std::vector<int> bodyOf;
    static std::vector<float> xs, zs, shares;
    static std::vector<size_t> members;
    static std::vector<char> done;
    bodyOf.resize(wheels_.size());
    for (size_t i = 0; i < wheels_.size(); ++i) bodyOf[i] = colliders_[size_t(wheels_[i])]->body;
    done.assign(wheels_.size(), 0);
    for (size_t i = 0; i < wheels_.size(); ++i) {
        if (done[i]) continue;
        members.clear();
        for (size_t k = i; k < wheels_.size(); ++k) {
            if (bodyOf[k] == bodyOf[i]) {
                members.push_back(k);
                done[k] = 1;
            }
        }
        int b = bodyOf[i];
        // A wheel with no built body under it carries nothing, yet is marked known, so that
        // sprungMass() does not sync again on every read.
        if (b < 0 || !bodies_[size_t(b)]->built) {
            for (size_t k : members) {
                if (auto* w = static_cast<WheelCollider*>(colliders_[size_t(wheels_[k])]->ref.get())) {
                    w->sprungMass_ = 0;
                    w->sprungKnown_ = true;
                }
            }
            continue;
        }
        BodyRec& body = *bodies_[size_t(b)];
        Rigidbody* rb = body.ref.get();
        if (!rb) continue;
        const btTransform& world = body.body->getWorldTransform();
        const Transform& bt = *rb->transform();
        // SplitMass balances about the origin, so positions are taken from the centre of mass,
        // along the body's own right and forward; a tilted vehicle keeps its split.
        Vector3 right = bt.right(), forward = bt.forward();
        Vector3 com = FromBt(world.getOrigin());
        xs.clear();
        zs.clear();
        for (size_t k : members) {
            auto* w = static_cast<WheelCollider*>(colliders_[size_t(wheels_[k])]->ref.get());
            Vector3 p = w ? w->transform()->TransformPoint(w->center) - com : Vector3::zero;
            xs.push_back(Vector3::Dot(p, right));
            zs.push_back(Vector3::Dot(p, forward));
        }
        SplitMass(rb->mass(), xs, zs, shares);
        bool keepAwake = false;
        for (size_t m = 0; m < members.size(); ++m) {
            auto* w = static_cast<WheelCollider*>(colliders_[size_t(wheels_[members[m]])]->ref.get());
            if (!w) continue;
            w->sprungMass_ = shares[m];
            w->sprungKnown_ = true;
            if (w->motorTorque != 0.0f) keepAwake = true;
        }
        // StepWheelForces applies no force to a sleeping body, so motor torque has to wake it
        // first.
        if (keepAwake && !rb->isKinematic()) body.body->activate(true);
    }
}

void PhysicsWorld::StepWheelForces(float dt) {
    const Vector3 g = gravity_;
    for (size_t i = 0; i < wheels_.size(); ++i) {
        ColliderRec& rec = *colliders_[size_t(wheels_[i])];
        auto* w = static_cast<WheelCollider*>(rec.ref.get());
        if (!w) continue;
        const Transform& t = *w->transform();
        const Vector3 up = t.up();
        const Vector3 centre = t.TransformPoint(w->center);
        const float radius = std::max(0.0f, w->radius);
        const float travel = std::max(0.0f, w->suspensionDistance);
        // Solid disc, half m r²: 20 kg at radius 0.5 gives 2.5. The floor keeps the divisions by
        // it finite for a wheel without mass or radius.
        const float inertia = std::max(1e-4f, 0.5f * w->mass * radius * radius);
        BodyRec* body = rec.body >= 0 ? bodies_[size_t(rec.body)].get() : nullptr;
        Rigidbody* rb = body ? body->ref.get() : nullptr;
        const bool simulate = body && rb && body->inWorld && !rb->isKinematic() &&
                              body->body->getActivationState() != ISLAND_SLEEPING;

        RaycastHit ground;
        const bool grounded =
            Raycast(centre, -up, travel + radius, Physics::DefaultRaycastLayers, false, &ground, rec.body);
        w->grounded_ = grounded;
        w->hit_ = WheelHit{};
        auto freeSpin = [&](float h) {
            float s = w->spin_ + (w->motorTorque - w->wheelDampingRate * w->spin_) * h / inertia;
            float brake = std::max(0.0f, w->brakeTorque) * h / inertia;
            // The brake can stop the spin but not reverse it: spin 3 against a brake change of 5
            // ends at 0, not -2.
            s = std::fabs(s) <= brake ? 0.0f : s - Sign(s) * brake;
            w->spin_ = s;
        };
        if (!grounded) {
            w->compression_ = 0.0f;
            freeSpin(dt);
            w->spinAngle_ = std::fmod(w->spinAngle_ + w->spin_ * dt * Mathf::Rad2Deg, 360.0f);
            continue;
        }
        // A travel of 0.3 and a radius of 0.4 with the ground at 0.6 give a compression of 0.1.
        // The unclamped value is kept for the bump stop test.
        const float rawCompression = travel + radius - ground.distance;
        w->compression_ = std::clamp(rawCompression, 0.0f, travel);

        // Contact velocities, body minus ground.
        btVector3 p = ToBt(ground.point);
        Vector3 vBody = body ? FromBt(body->body->getVelocityInLocalPoint(p - body->body->getCenterOfMassPosition()))
                             : Vector3::zero;
        btRigidBody* groundBody = nullptr;
        if (Rigidbody* gr = ground.rigidbody.get(); gr && gr->physicsSlot() >= 0) {
            groundBody = bodies_[size_t(gr->physicsSlot())]->body.get();
        }
        Vector3 vGround = groundBody
                              ? FromBt(groundBody->getVelocityInLocalPoint(p - groundBody->getCenterOfMassPosition()))
                              : Vector3::zero;
        Vector3 rel = vBody - vGround;
        const float compressionSpeed = -Vector3::Dot(rel, up);
        const JointSpring& spring = w->suspensionSpring;
        // The floor at zero stops the damper from pulling the body down while the spring extends.
        const float suspension =
            std::max(0.0f, spring.spring * w->compression_ + spring.damper * compressionSpeed);

        Vector3 n = ground.normal;
        Vector3 steered = Quaternion::AngleAxis(w->steerAngle, up) * t.forward();
        Vector3 fwd = steered - n * Vector3::Dot(steered, n);
        fwd = fwd.sqrMagnitude() > 1e-12f ? fwd.normalized() : t.forward();
        Vector3 side = Vector3::Cross(n, fwd).normalized();
        const float vf0 = Vector3::Dot(rel, fwd);
        const float vs0 = Vector3::Dot(rel, side);
        // Below 1 m/s the slip is divided by 1 instead, so it does not blow up near standstill.
        // Spin 30 at radius 0.4 against 10 m/s forward gives (12 - 10) / 10 = 0.2.
        const float denom0 = std::max(std::fabs(vf0), 1.0f);

        w->hit_.point = ground.point;
        w->hit_.normal = n;
        w->hit_.forwardDir = fwd;
        w->hit_.sidewaysDir = side;
        w->hit_.force = suspension;
        w->hit_.forwardSlip = (w->spin_ * radius - vf0) / denom0;
        w->hit_.sidewaysSlip = vs0 / denom0;
        w->hit_.collider = ground.collider;

        if (!simulate) {
            freeSpin(dt);
            w->spinAngle_ = std::fmod(w->spinAngle_ + w->spin_ * dt * Mathf::Rad2Deg, 360.0f);
            continue;
        }

        // Bump stop: the body never sinks through the wheel.
        if (rawCompression >= travel && compressionSpeed > 0.0f) {
            // Cancels the closing speed in one impulse: the denominator is the speed that a unit
            // impulse adds at this point along up.
            btVector3 rp = p - body->body->getCenterOfMassPosition();
            float denom = body->body->computeImpulseDenominator(p, ToBt(up));
            if (denom > 0.0f) body->body->applyImpulse(ToBt(up) * (compressionSpeed / denom), rp);
        }

        // Spin and friction, in sub-steps.
        const float speed = FromBt(body->body->getLinearVelocity()).magnitude();
        const int steps = std::max(1, speed < w->substepThreshold_ ? w->stepsBelow_ : w->stepsAbove_);
        const float h = dt / float(steps);
        const float m = std::max(1e-3f, w->sprungMass_ > 0.0f ? w->sprungMass_ : rb->mass());
        const float gf = Vector3::Dot(g, fwd), gs = Vector3::Dot(g, side);
        const float limit = std::max(w->forwardFriction.extremumValue, w->sidewaysFriction.extremumValue) * suspension;
        float vf = vf0, vs = vs0, sumF = 0.0f, sumS = 0.0f;
        for (int s = 0; s < steps; ++s) {
            float spin = w->spin_ + (w->motorTorque - w->wheelDampingRate * w->spin_) * h / inertia;
            const float brake = std::max(0.0f, w->brakeTorque) * h / inertia;
            bool locked = false;
            // A brake stronger than the spin holds the wheel. A locked wheel takes no reaction
            // from the ground, so just the carried mass enters the stopping force.
            if (std::fabs(spin) <= brake) {
                spin = 0.0f;
                locked = w->brakeTorque > 0.0f;
            } else {
                spin -= Sign(spin) * brake;
            }
            // Gravity along the ground is counted in before friction is worked out, so the force
            // that stops the slide also covers the pull of a slope and a parked car can hold.
            const float vfp = vf + gf * h;
            const float vsp = vs + gs * h;
            const float denom = std::max(std::fabs(vfp), 1.0f);
            const float slipVel = spin * radius - vfp;
            const float fslip = slipVel / denom;
            float ff = Sign(fslip) * w->forwardFriction.Evaluate(fslip) * w->forwardFriction.stiffness * suspension;
            const float invMass = 1.0f / m + (locked ? 0.0f : radius * radius / inertia);
            // The force that brings the slip to zero within this sub-step; clamping to it stops
            // friction from overshooting and shaking. A slip speed of 0.2 with h = 0.01 and
            // invMass = 0.01 gives 2000.
            const float fStop = std::fabs(slipVel) / (h * invMass);
            ff = std::clamp(ff, -fStop, fStop);
            const float sslip = vsp / denom;
            float fs = -Sign(sslip) * w->sidewaysFriction.Evaluate(sslip) * w->sidewaysFriction.stiffness * suspension;
            const float sStop = m * std::fabs(vsp) / h;
            fs = std::clamp(fs, -sStop, sStop);
            const float mag = std::sqrt(ff * ff + fs * fs);
            // Both directions share one grip budget: forces of 3000 and 4000 with a limit of 2500
            // become 1500 and 2000.
            if (mag > limit && mag > 0.0f) {
                ff *= limit / mag;
                fs *= limit / mag;
            }
            if (!locked) spin -= ff * radius * h / inertia;
            w->spin_ = spin;
            vf = vfp + ff / m * h;
            vs = vsp + fs / m * h;
            sumF += ff;
            sumS += fs;
        }
        // Bullet holds a force for the full dt, so the mean over the sub-steps delivers the same
        // total impulse as they did.
        const float meanF = sumF / float(steps), meanS = sumS / float(steps);
        // The suspension pushes along the ground's normal, so a pitched body does not creep.
        Vector3 force = n * suspension + fwd * meanF + side * meanS;
        btVector3 at = p + ToBt(up * w->forceAppPointDistance);
        body->body->applyForce(ToBt(force), at - body->body->getCenterOfMassPosition());
        if (groundBody && !groundBody->isStaticOrKinematicObject()) {
            groundBody->applyForce(ToBt(-force), at - groundBody->getCenterOfMassPosition());
            groundBody->activate(true);
        }
        w->spinAngle_ = std::fmod(w->spinAngle_ + w->spin_ * dt * Mathf::Rad2Deg, 360.0f);
    }
}

// ---- the component --------------------------------------------------------------------------

WheelCollider::WheelCollider() = default;

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    hit = grounded_ ? hit_ : WheelHit{};
    return grounded_;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    const Transform& t = *transform();
    const Vector3 up = t.up();
    const float travel = std::max(0.0f, suspensionDistance);
    position = t.TransformPoint(center) - up * (travel - compression_);
    // Read from the right: spin about the axle, then the object's rotation, then steering about
    // the up axis.
    rotation = Quaternion::AngleAxis(steerAngle, up) * t.rotation() * Quaternion::AngleAxis(spinAngle_, Vector3::right);
}

void WheelCollider::ConfigureVehicleSubsteps(float speedThreshold, int stepsBelowThreshold, int stepsAboveThreshold) {
    substepThreshold_ = speedThreshold;
    stepsBelow_ = std::max(1, stepsBelowThreshold);
    stepsAbove_ = std::max(1, stepsAboveThreshold);
}

}  // namespace engine
